#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Where a lookup combo takes its values from: the combo's TableCache. The
// lookup cache lives in a layer above the controls, so whoever places a
// combo hands it an adapter over the lookup table's cache (or, in tests and
// simple boxes, a fixed list); the controls never see the cache's classes.
class ComboValueSource
{
public:
    virtual ~ComboValueSource();

    // The values the drop-down offers, in the table's order (the active
    // values of a lookup table). Called each time the combo is entered and
    // each time its drop-down opens, so a reloaded table shows at once.
    virtual QStringList values() = 0;
    // Whether the text is a value of the table, in any letter case, active or
    // not: the combo's info button shows for such a value.
    virtual bool findValue(const QString &text) = 0;
};

// A source built from two functions; without a find function a text is found
// when it equals one of the values without regard to case.
class FunctionComboValues : public ComboValueSource
{
public:
    using ValuesFunction = std::function<QStringList()>;
    using FindFunction = std::function<bool(const QString &text)>;

    explicit FunctionComboValues(ValuesFunction values, FindFunction find = {});
    // A fixed list of values.
    explicit FunctionComboValues(const QStringList &values);

    QStringList values() override;
    bool findValue(const QString &text) override;

private:
    ValuesFunction m_values;
    FindFunction m_find;
};
