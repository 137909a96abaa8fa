/*
 * Builds style-sheet text from plain field records. The small factories fill a Field with its kind
 * and the one value that kind uses; compose() frames each block and hands its fields to
 * addFields(), which appends their fragments in list order.
 */
#include "composition.h"

#include "numbertext.h"

Composition::Field Composition::number(const QString &hint, const QString &text)
{
    return {hint, Kind::Number, text, false};
}

Composition::Field Composition::text(const QString &hint, const QString &text)
{
    return {hint, Kind::Text, text, false};
}

Composition::Field Composition::check(const QString &hint, bool checked)
{
    return {hint, Kind::Check, QString(), checked};
}

Composition::Field Composition::decoration(const QString &hint, bool checked)
{
    return {hint, Kind::Decoration, QString(), checked};
}

Composition::Field Composition::fixedFonts(bool checked)
{
    return {QString(), Kind::FixedFonts, QString(), checked};
}

namespace {

void addFields(QString &out, const QList<Composition::Field> &fields)
{
    using Composition::Kind;
    // Local to one call, and compose() calls once per block, so each block can write its own
    // prefix.
    bool decorated = false;
    for (const Composition::Field &field : fields) {
        switch (field.kind) {
        case Kind::Number:
            // Text that reads as 0, such as "", "0" or "1.5", writes nothing; "+07" writes "7px".
            if (const qint32 value = NumberText::valueOf(field.text))
                out += field.hint + QLatin1String(": ") + QString::number(value) + QLatin1String("px; ");
            break;
        case Kind::Text:
            if (!field.text.isEmpty())
                out += field.hint + QLatin1String(": ") + field.text + QLatin1String("; ");
            break;
        case Kind::Decoration:
            // Two checked decorations with hints "a" and "b" give "TEXT-Decoration: a b ": the
            // prefix once, then each hint from the shared Check code below.
            if (field.checked && !decorated) {
                out += QLatin1String("TEXT-Decoration: ");
                decorated = true;
            }
            Q_FALLTHROUGH();
        case Kind::Check:
            if (field.checked)
                out += field.hint + QLatin1Char(' ');
            break;
        case Kind::FixedFonts:
            if (field.checked)
                out += QLatin1String("FONT-FAMILY: Verdana, Arial, Times New Roman; ");
            break;
        }
    }
}

} // namespace

QString Composition::compose(const QList<RuleBlock> &blocks)
{
    QString out;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const RuleBlock &block = blocks[i];
        // Separates blocks, so it is skipped before the first; an empty list gives an empty
        // string.
        if (i > 0)
            out += QLatin1Char('\r');
        out += block.selector + QLatin1String(" {\r\t");
        addFields(out, block.fields);
        out += QLatin1String("\r}");
    }
    return out;
}
