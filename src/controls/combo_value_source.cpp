/*
 * Implements the function-backed value source: values() calls the stored function or yields an
 * empty list, and findValue uses the find function when one is set, otherwise a case-insensitive
 * match against values().
 */
#include "controls/combo_value_source.h"

ComboValueSource::~ComboValueSource() = default;

FunctionComboValues::FunctionComboValues(ValuesFunction values, FindFunction find)
    : m_values(std::move(values)), m_find(std::move(find))
{
}

FunctionComboValues::FunctionComboValues(const QStringList &values) : m_values([values] { return values; }) {}

QStringList FunctionComboValues::values()
{
    return m_values ? m_values() : QStringList();
}

bool FunctionComboValues::findValue(const QString &text)
{
    if (m_find)
        return m_find(text);
    return values().contains(text, Qt::CaseInsensitive);
}
