// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the Help menu needs that no window does: the sample documents' file names, the help
// files' places beside the program, the web address and the About box's lines.

#include <QRect>
#include <QSize>
#include <QString>

namespace lectavo {

// The program's own web address, opened by the Help menu's web-site item and shown in the
// About box.
inline constexpr char kWebSiteAddress[] = "https://lectavo.org/";

// Number of sample documents offered in the Samples submenu (tags 0 to kSampleCount - 1).
inline constexpr int kSampleCount = 8;

// The file, in the Help folder, of the sample with this tag; empty for any other tag.
QString SampleFileName(int tag);

// Places of the help files, given the program folder (with or without a trailing slash).
QString HelpFolder(const QString &programDir);
QString HelpCollectionFile(const QString &programDir);  // contents, index and search
QString PrintableManualFile(const QString &programDir); // one self-contained HTML page
QString SampleFile(const QString &programDir, int tag); // empty for a tag without a sample

// Where the help window of the given size opens: beside the owner window (to its right, else to
// its left) when the screen's free area has room there, else centred on that area; never larger
// than the area. An invalid owner rectangle (no owner window) centres it.
QRect HelpWindowPlace(const QRect &owner, const QRect &available, const QSize &size);

// The help page that opens with the help window for a topic file ("options.html"): that page of
// the collection, or the first page of the manual when topic is empty.
QString HelpPageAddress(const QString &helpNamespace, const QString &topic);

// The About box's caption and version line for an application title and version.
QString AboutCaption(const QString &title);
QString AboutVersionLine(const QString &title, const QString &version);

} // namespace lectavo
