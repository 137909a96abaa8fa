/*
 * Builds the word list and the matching configuration text in memory; nothing here touches a file.
 * benchConfig() calls benchWords() and gives each word a colour by its position, so the order of
 * the list is part of the data: inserting or moving a word changes the colour of those after it.
 * The two functions share no state and give the same result on each call, which keeps benchmark
 * runs comparable. A caller that needs the words and the configuration together gets the same
 * words from both.
 */
#pragma once

// The words the benchmarks colour, and a config.ini that lists them.

#include <QByteArray>
#include <QStringList>

// 100 words: tags, attributes, script and PHP words, short and long ones,
// several that overlap each other or lie inside others.
inline QStringList benchWords()
{
    // The overlaps are deliberate: "tem" and "em" lie inside "item", and "document.getElementById"
    // holds two other entries. No entry contains '=' or a line break, which benchConfig() needs,
    // since it writes each word unescaped before a '='.
    const QStringList words = {"html",
                               "head",
                               "title",
                               "body",
                               "meta",
                               "link",
                               "table",
                               "tr",
                               "td",
                               "th",
                               "div",
                               "span",
                               "script",
                               "style",
                               "a",
                               "p",
                               "b",
                               "i",
                               "ul",
                               "li",
                               "ol",
                               "img",
                               "br",
                               "hr",
                               "form",
                               "input",
                               "button",
                               "select",
                               "option",
                               "textarea",
                               "label",
                               "h1",
                               "h2",
                               "h3",
                               "iframe",
                               "nav",
                               "header",
                               "footer",
                               "section",
                               "article",
                               "href",
                               "src",
                               "class",
                               "id",
                               "type",
                               "name",
                               "value",
                               "width",
                               "height",
                               "alt",
                               "onclick",
                               "onload",
                               "function",
                               "var",
                               "let",
                               "const",
                               "return",
                               "if",
                               "else",
                               "for",
                               "while",
                               "document",
                               "window",
                               "getElementById",
                               "addEventListener",
                               "querySelector",
                               "innerHTML",
                               "console.log",
                               "<?php",
                               "?>",
                               "echo",
                               "$_GET",
                               "$_POST",
                               "$_SESSION",
                               "isset",
                               "include",
                               "require",
                               "foreach",
                               "<!--",
                               "-->",
                               "&nbsp;",
                               "&amp;",
                               "http://",
                               "https://",
                               ".html",
                               ".css",
                               ".js",
                               "color:",
                               "background-color:",
                               "font-size:",
                               "margin:",
                               "padding:",
                               "item",
                               "Item",
                               "tem",
                               "em",
                               "n1",
                               "12",
                               "23",
                               "document.getElementById"};
    // Checked only where Qt's assertions are compiled in; a build with QT_NO_DEBUG returns a list
    // of another length without a word.
    Q_ASSERT(words.size() == 100);
    return words;
}

// A config.ini of the 100 words in ten colours, scheme colours among them.
inline QByteArray benchConfig()
{
    // The loop below indexes this array with k % 10, so it must keep ten entries, or the divisor
    // must change with it; a shorter array would be read past its end.
    const char *colors[] = {"clNavy",   "clTeal", "clMaroon",    "clGreen", "clBlue",
                            "clPurple", "clRed",  "clHighlight", "$008080", "clGray"};
    QByteArray ini("[Words]\n");
    // Kept in a local because every call builds the whole list anew.
    const QStringList words = benchWords();
    // Colours repeat every ten words: "html" (k = 0) and "div" (k = 10) both get clNavy, and the
    // last word (k = 99) gets clGray. "item" (92) and "Item" (93) differ, clMaroon and clGreen.
    // toUtf8() comes first so that '=' is appended to a byte array, not added to the colour's
    // pointer.
    for (int k = 0; k < words.size(); ++k)
        ini += words.at(k).toUtf8() + '=' + colors[k % 10] + '\n';
    return ini;
}
