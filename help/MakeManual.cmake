# Joins the help pages into one self-contained HTML page, the printable manual.
# Input: PAGES (page names in manual order), PAGE_DIR (folder of NAME.html), OUTPUT (file).
# Links between pages become links inside the one page: "NAME.html" points at that page's
# section, "NAME.html#anchor" at the anchor (anchors are unique across all pages).

set(_toc "")
set(_body "")
foreach(_page IN LISTS PAGES)
    file(READ "${PAGE_DIR}/${_page}.html" _html)
    string(REGEX MATCH "<title>([^<]*)</title>" _ "${_html}")
    set(_title "${CMAKE_MATCH_1}")
    if(_title STREQUAL "")
        message(FATAL_ERROR "${_page}.html has no title")
    endif()
    string(FIND "${_html}" "<body>" _start)
    string(FIND "${_html}" "</body>" _end)
    if(_start LESS 0 OR _end LESS 0)
        message(FATAL_ERROR "${_page}.html has no body")
    endif()
    math(EXPR _start "${_start} + 6")
    math(EXPR _length "${_end} - ${_start}")
    string(SUBSTRING "${_html}" ${_start} ${_length} _content)
    string(REGEX REPLACE "href=\"[a-z]+\\.html#" "href=\"#" _content "${_content}")
    string(REGEX REPLACE "href=\"([a-z]+)\\.html\"" "href=\"#page-\\1\"" _content "${_content}")
    string(APPEND _toc "<li><a href=\"#page-${_page}\">${_title}</a></li>\n")
    string(APPEND _body "<section id=\"page-${_page}\">\n${_content}</section>\n")
endforeach()

file(WRITE "${OUTPUT}.tmp" "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>Lectavo manual</title>
<style>
body { font-family: sans-serif; font-size: 12pt; line-height: 1.45; max-width: 44em;
       margin: 1em auto; padding: 0 1em; color: #000; background: #fff; }
h1 { font-size: 1.6em; border-bottom: 2px solid #1d4f91; page-break-before: always; }
section:first-of-type h1 { page-break-before: avoid; }
h2 { font-size: 1.25em; margin-top: 1.4em; }
kbd { border: 1px solid #888; border-radius: 3px; padding: 0 0.25em; font-family: monospace; }
table { border-collapse: collapse; }
td, th { border: 1px solid #888; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
@media print { nav { page-break-after: always; } a { color: #000; text-decoration: none; } }
</style>
</head>
<body>
<p><strong>Lectavo manual</strong>: every help topic on one page, for printing or reading
in a browser.</p>
<nav aria-label=\"Contents\">
<h2>Contents</h2>
<ol>
${_toc}</ol>
</nav>
${_body}</body>
</html>
")
# Replaced whole: a reader of the manual never sees half a file.
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
