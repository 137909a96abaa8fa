#pragma once

// Style-sheet texts that the wizard's tests expect: the five blocks around
// their declaration lines, the text of a fresh window and the worked example.

#include <QString>

namespace StyleSheetText {

// The five blocks around their declaration lines (each without its TAB).
inline QString sheet(const QString &body, const QString &a = {}, const QString &visited = {},
                     const QString &active = {}, const QString &hover = {})
{
    return QStringLiteral("BODY {\r\t") + body + QStringLiteral("\r}\rA {\r\t") + a
        + QStringLiteral("\r}\rA:visited {\r\t") + visited + QStringLiteral("\r}\rA:active {\r\t") + active
        + QStringLiteral("\r}\rA:hover {\r\t") + hover + QStringLiteral("\r}");
}

// The text of a fresh window: 63 characters.
inline QString freshText()
{
    return QStringLiteral("BODY {\r\t\r}\rA {\r\t\r}\rA:visited {\r\t\r}\rA:active {\r\t\r}\rA:hover {\r\t\r}");
}

// The text of the worked example: 370 characters.
inline QString workedExampleText()
{
    return QStringLiteral("BODY {\r"
                          "\tPADDING-LEFT: 10px; FONT-SIZE: 12px; COLOR: #000000; BACKGROUND-COLOR: #FFFFFF; "
                          "FONT-FAMILY: Verdana, Arial, Times New Roman; SCROLLBAR-FACE-COLOR: #C0C0C0; \r"
                          "}\r"
                          "A {\r"
                          "\tFONT-FAMILY: Arial; COLOR: #0000FF; TEXT-Decoration: underline \r"
                          "}\r"
                          "A:visited {\r"
                          "\tCOLOR: #800080; \r"
                          "}\r"
                          "A:active {\r"
                          "\t\r"
                          "}\r"
                          "A:hover {\r"
                          "\tCOLOR: #FF0000; FONT-WEIGHT: bold; TEXT-Decoration: underline overline \r"
                          "}");
}

} // namespace StyleSheetText
