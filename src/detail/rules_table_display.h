#pragma once

namespace Engine {
class Dataset;
}
class TCatalog;

// How a grid over the Rules table shows it: readable column titles, the
// coded columns as words ("Never", "Always", "Conditionally"; "User",
// "Admin", "System"; ...), and the calculated CurrentLabel ("Label"): the
// rule's label, else the label derived from the field name. Installed on a
// dataset whose stored fields are made; installing again changes nothing.
namespace RulesTableDisplay {

void install(Engine::Dataset &rules, const TCatalog &catalog);

} // namespace RulesTableDisplay
