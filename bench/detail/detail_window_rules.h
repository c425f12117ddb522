#pragma once

class TCatalog;
namespace Engine {
class Database;
}

// The field rules of the work-request table the detail window cases run
// under, in place of any stored ones: ten rules, four fields required always,
// three required on a condition (the resolution of a closed request, the
// closer of a resolved one, the actual effort of a rejected one: the demo
// data fills them all), and three that only label, hint or upper-case. Every
// demo request passes them; the cases' edits and new requests keep it so.
namespace DetailWindowRules {

void store(Engine::Database &database, const TCatalog &catalog);

} // namespace DetailWindowRules
