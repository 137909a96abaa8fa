/*
 * Turns the key and arguments of a markup finding into a Russian sentence. The message array is
 * the one source: a hash built from it on first use serves lookups, while the exported list of
 * keys walks the array itself and so keeps its order. A lookup picks the template by key, then
 * copies it while replacing each numbered placeholder with the matching argument. A null string
 * means that no complete sentence could be made, and the markup check then shows Tidy's English
 * for Tidy's own findings. Nothing changes after the hash is built.
 */
#include "markuptext.h"

#include <QHash>

namespace {

// Both members point to string literals, which live as long as the program, so an entry owns
// nothing and needs no clean-up.
struct Entry {
    const char *key;
    // UTF-16 ending in a zero; its length is not stored but found from that zero on each
    // conversion.
    const char16_t *text;
};

// Tidy's arguments in its order: %1 the first. Where Tidy names an element
// it gives "<p>" or "</p>" for a tag, or "plain text" for text; names given
// bare ("p") are put in angle brackets here. The check's own messages
// (NESTING_TOO_DEEP, TOO_MANY_ATTRIBUTES) are here too.
const Entry kEntries[] = {
    // Elements left open, closed twice or closed in the wrong order.
    {"MISSING_ENDTAG_FOR", u"нет закрывающего тега </%1>"},
    {"MISSING_ENDTAG_BEFORE", u"нет закрывающего тега </%1> перед %2"},
    {"MISSING_ENDTAG_OPTIONAL", u"нет необязательного закрывающего тега </%1>"},
    {"MISSING_STARTTAG", u"нет открывающего тега <%1>"},
    {"NON_MATCHING_ENDTAG", u"закрывающий тег </%1> не на своём месте: элементы вложены неправильно"},
    {"UNEXPECTED_ENDTAG", u"лишний закрывающий тег </%1>"},
    {"UNEXPECTED_ENDTAG_ERR", u"лишний закрывающий тег </%1>"},
    {"UNEXPECTED_ENDTAG_IN", u"лишний закрывающий тег </%1> внутри <%2>"},
    {"COERCE_TO_ENDTAG", u"<%1>, вероятно, должен быть закрывающим тегом </%2>"},
    {"ELEMENT_NOT_EMPTY", u"%1: элемент не пуст или не закрыт"},
    {"INSERTING_TAG", u"не хватает тега <%1>"},
    // Elements in the wrong place.
    {"DISCARDING_UNEXPECTED", u"%1 здесь не к месту и будет отброшен"},
    {"TAG_NOT_ALLOWED_IN", u"%1 нельзя помещать внутрь <%2>"},
    {"CANT_BE_NESTED", u"%1 нельзя вкладывать друг в друга"},
    {"ILLEGAL_NESTING", u"%1 не следует вкладывать друг в друга"},
    {"NESTED_EMPHASIS", u"выделение %1 вложено в такое же"},
    {"CONTENT_AFTER_BODY", u"содержимое после конца <body>"},
    {"TOO_MANY_ELEMENTS", u"слишком много элементов %1"},
    {"TOO_MANY_ELEMENTS_IN", u"слишком много элементов %1 внутри <%2>"},
    {"TRIM_EMPTY_ELEMENT", u"пустой элемент %1"},
    {"FOUND_STYLE_IN_BODY", u"тег <style> внутри <body>: его место в <head>"},
    // Unknown and outdated elements.
    {"UNKNOWN_ELEMENT", u"неизвестный элемент %1"},
    {"UNKNOWN_ELEMENT_LOOKS_CUSTOM", u"неизвестный элемент %1"},
    {"PROPRIETARY_ELEMENT", u"%1: элемента нет в стандарте HTML"},
    {"REMOVED_HTML5", u"%1: этого элемента больше нет в HTML5"},
    {"OBSOLETE_ELEMENT", u"устаревший элемент %1, вместо него %2"},
    // The page as a whole.
    {"MISSING_DOCTYPE", u"нет объявления <!DOCTYPE>"},
    {"MISSING_TITLE_ELEMENT", u"нет заголовка страницы <title>"},
    {"DOCTYPE_AFTER_TAGS", u"<!DOCTYPE> должен стоять перед всеми элементами"},
    {"MALFORMED_DOCTYPE", u"неверное объявление <!DOCTYPE>"},
    {"UNEXPECTED_END_OF_FILE", u"текст кончился внутри %1"},
    {"MALFORMED_COMMENT_EOS", u"текст кончился внутри комментария"},
    {"MALFORMED_COMMENT_WARN", u"два дефиса подряд внутри комментария"},
    // Attributes.
    {"MISSING_ATTRIBUTE", u"%1: нет атрибута «%2»"},
    {"PROPRIETARY_ATTRIBUTE", u"%1: неизвестный атрибут «%2»"},
    {"MISMATCHED_ATTRIBUTE_WARN", u"%1: атрибут «%2» недопустим в %3"},
    {"MISMATCHED_ATTRIBUTE_ERROR", u"%1: атрибут «%2» недопустим в %3"},
    {"INVALID_ATTRIBUTE", u"%1: недопустимое имя атрибута «%2»"},
    {"REPEATED_ATTRIBUTE", u"%1: атрибут «%3» повторён, значение «%2» отброшено"},
    {"JOINING_ATTRIBUTE", u"%1: значения повторённого атрибута «%2» объединены"},
    {"BAD_ATTRIBUTE_VALUE", u"%1: у атрибута «%2» недопустимое значение «%3»"},
    {"MISSING_ATTR_VALUE", u"%1: у атрибута «%2» нет значения"},
    {"MISSING_QUOTEMARK", u"%1: у значения атрибута нет закрывающей кавычки"},
    {"UNEXPECTED_QUOTEMARK", u"%1: лишняя кавычка"},
    {"SUSPECTED_MISSING_QUOTE", u"похоже, у значения атрибута не хватает кавычки"},
    {"UNEXPECTED_GT", u"%1: нет «>» в конце тега"},
    {"UNEXPECTED_EQUALSIGN", u"%1: лишний знак «=», ожидалось имя атрибута"},
    {"UNEXPECTED_END_OF_FILE_ATTR", u"%1: текст кончился внутри атрибутов"},
    {"ID_NAME_MISMATCH", u"%1: значения атрибутов id и name не совпадают"},
    {"ANCHOR_NOT_UNIQUE", u"%1: якорь «%2» уже есть на странице"},
    // Addresses.
    {"ESCAPED_ILLEGAL_URI", u"%1: неправильно записанный адрес"},
    {"ILLEGAL_URI_CODEPOINT", u"%1: недопустимые символы в адресе"},
    {"ILLEGAL_URI_REFERENCE", u"%1: неправильно записанный адрес"},
    {"WHITE_IN_URI", u"%1: пробелы в адресе"},
    {"BACKSLASH_IN_URI", u"%1: обратная косая черта в адресе (опечатка?)"},
    {"FIXED_BACKSLASH", u"%1: обратная косая черта в адресе, нужна «/»"},
    // Entities and characters.
    {"UNKNOWN_ENTITY", u"неэкранированный & или неизвестная сущность «%1»"},
    {"UNESCAPED_AMPERSAND", u"знак & надо записывать как &amp;"},
    {"MISSING_SEMICOLON", u"сущность «%1» не заканчивается на «;»"},
    {"MISSING_SEMICOLON_NCR", u"ссылка на символ «%1» не заканчивается на «;»"},
    {"INVALID_NCR", u"%1: неверная ссылка на символ %2"},
    {"APOS_UNDEFINED", u"сущность &apos; есть только в XML и XHTML"},
    {"INVALID_SGML_CHARS", u"%1: недопустимый код символа %2"},
    // The check's own.
    {"NESTING_TOO_DEEP", u"элементы вложены глубже %1 уровней: дальше проверка не идёт"},
    {"TOO_MANY_ATTRIBUTES", u"у тега больше %1 атрибутов: дальше проверка не идёт"},
};

// How many arguments the text uses: its highest %n.
int argumentsUsed(QStringView text)
{
    // The highest number matters, not how many placeholders there are or their order:
    // REPEATED_ATTRIBUTE uses %1, %3, %2 and gives 3, CONTENT_AFTER_BODY has none and gives 0.
    int most = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'%' && text[i + 1].isDigit())
            most = qMax(most, text[i + 1].digitValue());
    }
    return most;
}

// Returns a reference to one lasting table, so iterators and strings taken from it stay valid
// after the call.
const QHash<QString, QString> &byKey()
{
    // Built once, on the first call; C++ makes other threads arriving meanwhile wait until it is
    // complete.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const Entry &e : kEntries)
            t.insert(QString::fromLatin1(e.key), QString::fromUtf16(e.text));
        return t;
    }();
    return table;
}

// Tidy's words among the arguments, in Russian.
QString argument(const QString &given)
{
    if (given == QLatin1String("plain text"))
        return QStringLiteral("текст");
    return given;
}

} // namespace

QString MarkupText::translated(const QString &key, const QStringList &arguments)
{
    // The match is exact, case included. The check's own two keys must stay in the array, since
    // its stop message has no English to fall back on.
    const auto found = byKey().constFind(key);
    if (found == byKey().constEnd())
        return QString();
    const QString &text = *found;
    // One pass: an argument holding "%2" stays as it is.
    QString filled;
    filled.reserve(text.size() + 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only one digit is read, so "%10" would mean %1 followed by "0". A "%" with no digit
        // after it, or at the very end, is copied as it stands.
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1].isDigit()) {
            const int n = text[i + 1].digitValue();
            // One number out of range drops the whole sentence rather than leaving a gap:
            // REPEATED_ATTRIBUTE with two arguments returns null on reaching %3. Surplus arguments
            // are ignored.
            if (n < 1 || n > arguments.size())
                return QString();
            // Placeholders count from 1, the list from 0. With "<p>", "a", "class", the %3 of
            // REPEATED_ATTRIBUTE takes index 2, "class", before %2 takes "a".
            filled += argument(arguments[n - 1]);
            // Steps over the digit, which would otherwise be copied after the argument.
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

// Pairs each key with the least number of arguments that translated() needs to fill its text.
QList<QPair<QString, int>> MarkupText::table()
{
    QList<QPair<QString, int>> keys;
    for (const Entry &e : kEntries)
        keys.append({QString::fromLatin1(e.key), argumentsUsed(e.text)});
    return keys;
}
