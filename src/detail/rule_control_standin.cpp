// Temporary stand-in for the rule keeper until its implementation lands.
#include "detail/rule_control.h"

class TRules
{
};

TRuleControl::TRuleControl() = default;
TRuleControl::~TRuleControl() = default;

TRuleControl &TRuleControl::instance()
{
    static TRuleControl control;
    return control;
}

void TRuleControl::RulesChanged(const QString &)
{
}

void TRuleControl::setDatabase(Engine::Database *database)
{
    m_database = database;
}
