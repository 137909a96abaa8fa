/*
 * Fills the fixed-size word table from the INI file and reports what could not be loaded. A colour
 * error returns at once, so it takes precedence over the message about left-out words.
 */
#include "reservewords.h"

#include "inireader.h"
#include "stringtocolor.h"

QString LoadReserveWords(const QString &programDir, ReserveWordTable *table)
{
    const QString path = programDir + QStringLiteral("config.ini");
    const QString section = QStringLiteral("Words");
    // Only the words the table holds are kept; the rest are counted.
    const IniReader ini = IniReader::fromFile(path, ReserveWordTable::Capacity);
    const QStringList keys = ini.keys(section);
    const qsizetype total = ini.keyCount(section);

    table->ReserveWordCount = 0;
    const int count = int(qMin<qsizetype>(keys.size(), ReserveWordTable::Capacity));
    for (int n = 0; n < count; ++n) {
        ReserveWord &record = table->ReserveWords[size_t(n)];
        record.Word = keys.at(n);
        QString error;
        if (!StringToColor(ini.value(section, keys.at(n), QStringLiteral("clBlack")), &record.Color, &error))
            return error;
        // The count grows after the colour has parsed, so a record whose colour failed stays
        // outside the range in use although its Word is already set.
        table->ReserveWordCount = n + 1;
    }

    // With 103 keys in the section, 100 are kept and 3 are reported.
    const qsizetype leftOut = total - count;
    if (leftOut > 0) {
        return QStringLiteral("В разделе \"Words\" файла \"%1\" слов: %2. Подсвечиваются только первые %3, "
                              "пропущено слов: %4.")
            .arg(path, QString::number(total), QString::number(ReserveWordTable::Capacity), QString::number(leftOut));
    }
    return QString();
}
