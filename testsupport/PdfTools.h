// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads printed PDF files back with poppler's command-line tools: the text, the page count, the
// place of each word and a rendered picture of a page.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace lectavo::testing {

// Runs a tool and returns its standard output; an empty string when it could not run.
QByteArray RunTool(const QString &program, const QStringList &args);

int PdfPageCount(const QString &pdf);

// The text of the pages (first and last from 1; 0 means all), pages separated by form feeds.
QString PdfText(const QString &pdf, int first = 0, int last = 0);

// A word as poppler finds it, in points from the page's top-left corner.
struct PdfWord {
    int Page; // from 1
    double XMin, YMin, XMax, YMax;
    QString Text;
};

struct PdfWords {
    double PageWidth = 0, PageHeight = 0;
    std::vector<PdfWord> Words;
};

PdfWords ReadPdfWords(const QString &pdf);

// Renders one page (from 1) at the given resolution.
QImage RenderPdfPage(const QString &pdf, int page, int dpi);

// The whitespace-separated words of a text, for comparing texts whatever their line breaks.
QStringList WordsOf(const QString &text);

} // namespace lectavo::testing
