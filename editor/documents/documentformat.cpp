/*
 * Takes document names apart at their last "/", turns a file's bytes into the LF text the editor
 * shows, and reads the dialogs' "|"-separated filter text. One read() collects into a string what
 * the other hands to a sink. There Rich Text Format is tested for first; other bytes have their
 * encoding detected, then go decoded, piece by piece, through a line-break converter. The returned
 * decision is what the document keeps for writing.
 */
#include "documentformat.h"

#include "linelist.h"
#include "rtfreader.h"

#include <QStringList>

const char16_t DocumentFormat::kOpenFilter[] =
    u"Html (*.html; *.htm)|*.html; *.htm|Php (*.php)|*.php|JavaScript (*.js)|*.js|"
    u"Text File (*.txt)|*.txt|Any File (*.*)|*.*";
const char16_t DocumentFormat::kSaveFilter[] =
    u"Html (*.html; *.htm)|*.html; *.htm|Php (*.php)|*.php|JavaScript (*.js)|*.js|"
    u"Text File (*.txt)|*.txt";

QString DocumentFormat::directoryPart(const QString &name)
{
    // Without a "/" lastIndexOf() gives -1, so left(0) is empty and fileNamePart() gets the whole
    // name from mid(0).
    return name.left(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString DocumentFormat::fileNamePart(const QString &name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString DocumentFormat::BackupCopyPath(const QString &name)
{
    return directoryPart(name) + QLatin1Char('~') + fileNamePart(name);
}

QString DocumentFormat::workingDirectory(const QString &name)
{
    QString dir = directoryPart(name);
    // "/home/" becomes "/home", while "/" and an empty directory part stay as they are.
    if (dir.size() > 1)
        dir.chop(1);
    return dir;
}

DocumentFormat::Contents DocumentFormat::read(const QByteArray &bytes)
{
    Contents contents;
    contents.encoding = read(bytes, [&contents](QStringView piece) { contents.text += piece; });
    return contents;
}

DocumentEncoding::Decision DocumentFormat::read(const QByteArray &bytes, const TextSink &sink)
{
    if (Rtf::looksLikeRtf(bytes)) {
        sink(LineList::withLf(Rtf::toPlainText(bytes)));
        return {TextEncoding::Windows1251, false};
    }
    const DocumentEncoding::Decision encoding = DocumentEncoding::detect(bytes);
    // One stream serves all the pieces, since a line break of two characters may be split between
    // two of them.
    LineList::LfStream lines;
    DocumentEncoding::decode(bytes, encoding.encoding, [&](QStringView piece) { sink(lines.next(piece)); });
    return encoding;
}

QStringList DocumentFormat::nameFilters(const QString &filterText)
{
    // "Html (*.html; *.htm)|*.html; *.htm" becomes "Html (*.html *.htm)": Qt
    // reads the patterns from the parentheses, separated by blanks only.
    const QStringList parts = filterText.split(QLatin1Char('|'));
    QStringList filters;
    // Captions and patterns go in pairs; a last caption without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts[i];
        const qsizetype paren = caption.indexOf(QLatin1Char('('));
        if (paren >= 0)
            caption.truncate(paren);
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        filters << caption.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

QString DocumentFormat::completeExtension(const QString &filterText, int item, const QString &name)
{
    if (fileNamePart(name).contains(QLatin1Char('.')) || item < 1)
        return name;
    qsizetype pos = -1;
    // Item n's pattern follows bar number 2n - 1: for item 2 that is the third bar. With too few
    // bars the name stays as it is.
    for (int bars = 0; bars < 2 * item - 1; ++bars) {
        pos = filterText.indexOf(QLatin1Char('|'), pos + 1);
        if (pos < 0)
            return name;
    }
    // Steps over the "*." of the item's first pattern, so "*.html; *.htm" gives "html".
    const qsizetype start = pos + 1 + 2;
    if (start > filterText.size())
        return name;
    qsizetype end = start;
    while (end < filterText.size() && filterText[end] != QLatin1Char(';') && filterText[end] != QLatin1Char('|'))
        ++end;
    return name + QLatin1Char('.') + filterText.mid(start, end - start);
}
