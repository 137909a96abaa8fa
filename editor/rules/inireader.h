#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// A read-only INI file as profile readers see it:
// - "[name]" opens a section; text after the "]" is ignored, a missing "]"
//   takes the rest of the line;
// - "key=value" lines belong to the section above them; a line without "="
//   is a key without a value; lines before the first section, blank lines,
//   lines starting with ";" and lines with an empty key are skipped;
// - blanks (spaces and tabs) around names, keys and values are dropped, and
//   one pair of enclosing double or single quotes is stripped from a value;
// - section names and keys are compared without regard to case; when a
//   section name occurs twice, the first section of that name is the one read;
// - lines end with LF or CR LF; the text is Windows-1251 (UTF-8 when the file
//   starts with the UTF-8 byte-order mark).
// Any bytes give a result: there is no syntax error.
class IniReader
{
public:
    IniReader() = default;

    // A file that is missing or cannot be read reads as an empty file; so
    // does anything but a regular file (a pipe, a device such as /dev/zero).
    // With keepPerSection at 0 or more, a section keeps only its first that
    // many keys (and their values); the rest are counted, not kept, so a
    // huge file costs little more than its text.
    static IniReader fromFile(const QString &path, qsizetype keepPerSection = -1);
    static IniReader fromBytes(QByteArrayView bytes, qsizetype keepPerSection = -1);

    // The keys of the section in file order, duplicates kept; empty for a
    // missing section.
    QStringList keys(const QString &section) const;
    // How many keys the section has, those not kept included.
    qsizetype keyCount(const QString &section) const;

    // The value of the first key of the section that matches, or
    // defaultValue when there is none or it has no value. A key that was
    // kept has its first match among the kept ones.
    QString value(const QString &section, const QString &key, const QString &defaultValue) const;

private:
    struct Entry {
        QString key;
        QString value;
        bool hasValue = false;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
        qsizetype count = 0; // entries kept or not
    };

    const Section *find(const QString &section) const;

    QList<Section> m_sections;
};
