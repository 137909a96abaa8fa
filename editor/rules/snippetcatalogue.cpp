/*
 * Turns a static table of menu rows into the list of catalogue entries. The tree has no links
 * between its nodes: the order of the rows and their depths carry it, so moving a row or changing
 * its depth can change the group it belongs to. build() converts the rows one to one and in order,
 * resolving the two markers that set groups and self-typing leaves apart from leaves with a text
 * of their own. snippetCatalogue() runs it on the first call and hands out the same list from then
 * on. Snippets keep their notation here: "#13" and "|" are not expanded.
 */
#include "snippetcatalogue.h"

#include <iterator>

namespace {

// The strings are plain pointers to literals, which last for the whole run; build() makes the
// QString copies.
struct Row {
    // A row belongs to the nearest row above it that is one level shallower. "document.images[0]"
    // at depth 2 owns the two rows at depth 3 below it, and "document.links", back at depth 2,
    // ends that group. A row may therefore go one level deeper only directly after a group.
    int depth;
    const char *caption;
    // Holds one of three things: the null kGroup, the address of kSame, or a text of its own, as
    // where the caption "&nbsp; - пробел" types just "&nbsp;".
    const char *snippet;
};

// A group types nothing; a leaf marked kSame types its own caption.
const char *const kGroup = nullptr;
// A named array, because build() recognises it by its address and does not look at its characters.
// A row has to name kSame itself; an equal literal written in its place need not have the same
// address and would be taken as a separate text. With kSame the caption is also read as snippet
// notation, so a caption containing "|" or "#13" needs its own snippet to be typed differently
// from how that notation reads.
const char kSame[] = "";

// Depth, caption, snippet, in menu order. The blanks before a caption only
// show its depth; every text is UTF-8 and stands exactly as the user sees it
// or gets it typed.
// clang-format off
const Row kRows[] = {
    {0, "PHP-Tag", "<?php#13|?>"},
    {0, "Scrips", kGroup},
    {1,   "<Script></Script>", kSame},
    {1,   R"(<Script LANGUAGE="JavaScript1.1" TYPE="text/javascript"></Script>)", kSame},
    {1,   "document", kGroup},
    {2,     R"(document.write("");)", R"(document.write("|");)"},
    {2,     "document.images[0]", kGroup},
    {3,       "document.images[0].width", kSame},
    {3,       "document.images[0].height", kSame},
    {2,     "document.links", kSame},
    {2,     "document.forms", kGroup},
    {3,       "document.forms[0].elements", kSame},
    {2,     "document.anchors", kSame},
    {2,     "document.applets", kSame},
    {2,     "document.embeds", kSame},
    {2,     R"(document.all.[Object Name].style.visibility="hidden";)", kSame},
    {2,     R"(document.all.[Object Name].style.backgroundColor="#CCCCCC";)", kSame},
    {2,     R"(document.all.[Object Name].style.Color="#CCCCCC";)", kSame},
    {1,   R"(setTimeout("",2000);)", R"(setTimeout("|",2000);)"},
    {1,   "Диалог", kGroup},
    {2,     R"(alert(""); - Сообщение)", R"(alert("");)"},
    {2,     R"(function prompt ("Введите число", "2"); - диалог запроса)", R"(prompt ("Введите число", "2");)"},
    {2,     R"(function confirm ("");)", R"(confirm ("");)"},
    {1,   "window", kGroup},
    {2,     R"(window.status="";)", R"(window.status="|";)"},
    {2,     R"(window.location.href = "Page.html";)", kSame},
    {1,   "navigator", kGroup},
    {2,     "function navigator.appVersion", "navigator.appVersion|"},
    {2,     "function navigator.appName", "navigator.appName"},
    {1,   "Преобразователи", kGroup},
    {2,     "function parseInt (берёт первые чифры до буквы)", "parseInt(|)"},
    {2,     "function Math.pow(5,7); - возв. 5 в 7 степень", "Math.pow(5,7);"},
    {1,   "Символы", kGroup},
    {2,     R"(\n - Enter)", R"(\n)"},
    {1,   "Функции", kGroup},
    {2,     "isNaN(число) - есть ли число?", "isNaN ()"},
    {1,   "Операции сравнения", kGroup},
    {2,     R"("==" - равно)", "=="},
    {2,     R"("!=" - не равно)", "!="},
    {2,     R"("&&" - лог. И)", "&&"},
    {1,   "if () { } else { };", kSame},
    {1,   R"(switch (усл.) case "1": {} case "2": {} default: {};)", kSame},
    {1,   "for (i=2; i<=10; i++) { }", kSame},
    {1,   "function ABC(A) {.. return a}; - функция (не забыть пихнуть в HEAD)", "function ABC(A) {.. return a};"},
    {1,   "while (усл.) { };", kSame},
    {0, "HTML", kGroup},
    {1,   R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">)", kSame},
    {1,   "<Html></Html>", "<Html>#13</Html>"},
    {1,   "<Title></Title>", kSame},
    {1,   "<Head></Head>", "<Head>#13</Head>|"},
    {1,   R"(<BODY BGCOLOR="#BABAAO" TEXT="#1D1D18" LINK="Blue"></BODY>)", R"(<BODY BACKGROUND = "ImageFon.gif" BGCOLOR="#BABAAO" TEXT="#1D1D18" LINK="Blue" VLINK="Red" ALink = "Blue"></BODY>)"},
    {1,   R"(<LINK href="style.css" type=text/css rel=stylesheet> - файл с таблицей стилей)", R"(<LINK href="style.css" type=text/css rel=stylesheet>)"},
    {0, "Text", kGroup},
    {1,   "<Pre></Pre>", kSame},
    {1,   "<p></p> - абзац", R"(<p Align = "justify"></p>)"},
    {1,   "<BR> - перенос на сл. строку", "<BR>"},
    {1,   "<H1></H1> - размер шрифта (бол.)", "<H1></H1>"},
    {1,   "<Div></Div> - отдел. от осн. текста", R"(<Div STYLE="text-decoration: blink; width: 7em; visibility: visible">|</Div>)"},
    {1,   "<UL><LI>Text</LI></UL> - маркированный список", R"(<UL Type = "disk"><LI>Text</LI></UL>)"},
    {1,   "<OL><LI>Text</LI></OL> - нумерованный список", R"(<OL Type = "1" Start="1"><LI>Text</LI></OL>)"},
    {1,   "<DL><DT>Text<DD>Text answer</DL> - обозн. термина", "<DL><DT><DD></DL>"},
    {1,   "Символы", kGroup},
    {2,     "&times; - *", "&times;"},
    {2,     "&nbsp; - пробел", "&nbsp;"},
    {2,     "&amp; - амперсант", "&amp;"},
    {2,     "&laquo; - левая русская кавычка", "&laquo;"},
    {2,     "&raquo; - правая русская кавычка", "&raquo;"},
    {0, "Line", kGroup},
    {1,   R"(<HR WIDTH="75%" Size=2>)", R"(<HR Align="Left" WIDTH="75%" Size=2>)"},
    {0, "Font", kGroup},
    {1,   R"(<Font FACE="Times New Roman" Size="+1"></Font>)", kSame},
    {1,   "<Big></Big>", kSame},
    {1,   "<Small></Small>", kSame},
    {1,   "<I></I> - курсив", "<I></I>"},
    {1,   "<B></B> - жирный", "<B></B>"},
    {1,   "<U></U> - подчёркивание", "<U></U>"},
    {1,   "<Strike></Strike> - зачёркнутый", "<Strike></Strike>"},
    {1,   "<SUP> - степень", "<SUP>"},
    {1,   "<TT></TT> - шрифт пишущей машинки", "<TT></TT>"},
    {0, "Reference", kGroup},
    {1,   R"(<A NAME="Name"></A>)", kSame},
    {1,   R"(<A HREF="#Ref"></A>)", kSame},
    {1,   R"(<A HRef = "" TARGET="_blank"></A>)", kSame},
    {0, "Tables", kGroup},
    {1,   R"(<Table Border = "3"></Table> - Таблица)", R"(<Table Align="center" Width = "50" Border = "3" CellPadding="1" CellSpacing="1" BORDERCOLORLIGHT="lime" BORDERCOLORDARK="green" Bgcolor="#DFFFDF" Rules="cols">#13|</Table>)"},
    {1,   "<TR></TR> - строка", "<TR></TR>"},
    {1,   "<TD></TD> - ячейка", R"(<TD Width = "50"></TD>)"},
    {1,   R"(<COLGROUP SPAN=10 ALIGN="char" CHAR="=">)", kSame},
    {0, "Images", kGroup},
    {1,   R"(<IMG SRC="Image.gif" WIDTH="300" HEIGHT="200" ALT="Text" BORDER="0">)", R"(<IMG SRC="Image.gif" WIDTH="300" HEIGHT="200" ALT="Text" BORDER="0" HSpace="1" VSpace="1">)"},
    {1,   R"(<IMG DYNSRC="Video.avi" WIDTH="300" HEIGHT="200" ALT="Text" BORDER="0">)", R"(<IMG DYNSRC="Video.avi" Start="FileOpen" LOOP="0" WIDTH="300" HEIGHT="200" ALT="Text" BORDER="0">)"},
};
// clang-format on

QList<CatalogueEntry> build()
{
    QList<CatalogueEntry> entries;
    entries.reserve(int(std::size(kRows)));
    for (const Row &row : kRows) {
        CatalogueEntry entry;
        entry.depth = row.depth;
        // Set before the snippet, which may be copied from it below.
        entry.caption = QString::fromUtf8(row.caption);
        // This compares pointers: a null snippet means a group, and it must be ruled out before
        // the pointer is decoded as text.
        entry.isGroup = row.snippet == kGroup;
        // A group keeps the empty default snippet. For "document.links", marked kSame, the snippet
        // becomes the caption; for "<Html></Html>" it becomes the row's own "<Html>#13</Html>".
        if (!entry.isGroup)
            entry.snippet = row.snippet == kSame ? entry.caption : QString::fromUtf8(row.snippet);
        entries.append(entry);
    }
    return entries;
}

} // namespace

const QList<CatalogueEntry> &snippetCatalogue()
{
    // A local static is initialised once, on the first call, even when threads race for it. The
    // returned reference therefore stays valid between calls, and callers can keep it without
    // copying the list.
    static const QList<CatalogueEntry> entries = build();
    return entries;
}
