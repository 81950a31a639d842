// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ExportCommandLine.h"

#include "components/core/Errors.h"
#include "components/core/TextCodec.h"
#include "components/speech/EngineNames.h"
#include "components/speech/Lexicon.h"
#include "components/speech/SpeechEngines.h"
#include "documents/formats/FormatsModule.h"
#include "export/AudioBook.h"
#include "export/ParallelSpeech.h"
#include "reading/LVUXLang.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace lectavo {

namespace {

// The document to save as audio, in any format the program reads: its text, what it says
// about itself and its chapters.
bool ReadExportDocument(const QString &path, TReadDocumentResult &document, QString *error) {
    // The whole result is kept, including Info and Chapters, which RunExportCommand uses for the
    // tags and chapter marks; only the error text is copied out on failure.
    document = ReadDocumentFile(path);
    if (!document.Ok) {
        if (error)
            *error = document.Error;
        return false;
    }
    return true;
}

// Splits "--name=value" into name and value; a plain "--name" gives a null value.
void SplitOption(const QString &arg, QString &name, QString &value) {
    // The first '=' splits the argument, so the value may itself contain '=': "--title=a=b" gives
    // name "--title" and value "a=b".
    const qsizetype eq = arg.indexOf(u'=');
    // eq > 2 needs at least one character of name after the dashes, so "--=x" stays whole. A
    // single-dash argument such as "-x=1" is never split either.
    if (arg.startsWith(QLatin1String("--")) && eq > 2) {
        name = arg.left(eq);
        value = arg.mid(eq + 1);
    } else {
        name = arg;
        // A null value marks that no '=' was given, while "--voice=" yields an empty but non-null
        // value. That is why the flag options below reject even "--chapters=".
        value = QString();
    }
}

} // namespace

bool ParseExportArguments(const QStringList &args, TExportCommand &command, QString *error) {
    // The command is reset first, so every field not set by an option keeps its default.
    command = TExportCommand();
    bool exportGiven = false;
    bool listGiven = false;
    bool optionsEnded = false;
    QStringList inputs;
    // A request for help wins wherever it stands among the options.
    for (const QString &arg : args) {
        if (arg == QLatin1String("--"))
            break;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            command.Action = TExportCommand::Action::Help;
            return true;
        }
    }
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Anything after "--", a lone "-" (standard input) or a word without a leading dash is
        // collected as an input. The count of inputs is checked only after all options.
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(u'-')) {
            inputs << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name, value;
        SplitOption(arg, name, value);
        if (name == QLatin1String("--chapters")) {
            if (!value.isNull()) {
                *error = QStringLiteral("--chapters takes no value.");
                return false;
            }
            command.Chapters = true;
            continue;
        }
        if (name == QLatin1String("--resume")) {
            if (!value.isNull()) {
                *error = QStringLiteral("--resume takes no value.");
                return false;
            }
            command.Resume = true;
            continue;
        }
        if (name == QLatin1String("--list-voices")) {
            if (!value.isNull()) {
                *error = QStringLiteral("--list-voices takes no value.");
                return false;
            }
            listGiven = true;
            continue;
        }
        // An option that is neither a flag nor one of these names is refused here, before any
        // value is taken, so an unknown option never swallows the next argument.
        const bool takesValue =
            name == QLatin1String("--export") || name == QLatin1String("--voice") ||
            name == QLatin1String("--speed") || name == QLatin1String("--subtitles") ||
            name == QLatin1String("--format") || name == QLatin1String("--quality") ||
            name == QLatin1String("--title") || name == QLatin1String("--author") ||
            name == QLatin1String("--jobs");
        if (!takesValue) {
            *error = QStringLiteral("Unknown option \"%1\".").arg(arg);
            return false;
        }
        // In the "--name VALUE" form the next argument is taken even when it starts with a dash,
        // and ++i keeps it out of the input scan. For example, "--title -x" makes "-x" the title.
        if (value.isNull()) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("%1 needs a value.").arg(name);
                return false;
            }
            value = args[++i];
        }
        if (name == QLatin1String("--export")) {
            // Only --export is refused when repeated. For every other option, a later occurrence
            // simply overwrites the earlier one.
            if (exportGiven) {
                *error = QStringLiteral("--export is given twice.");
                return false;
            }
            exportGiven = true;
            command.Output = value;
            if (value.isEmpty()) {
                *error = QStringLiteral("--export needs the name of the audio file to write.");
                return false;
            }
        } else if (name == QLatin1String("--jobs")) {
            bool ok = false;
            // Surrounding spaces are trimmed, so " 4 " is accepted, while "4.5" or "four" fail
            // toInt and are refused with the range.
            const int jobs = value.trimmed().toInt(&ok);
            if (!ok || jobs < 1 || jobs > kExportMaxJobs) {
                *error = QStringLiteral("--jobs must be a whole number of speech processes from "
                                        "1 to %1, not \"%2\".")
                             .arg(kExportMaxJobs)
                             .arg(value);
                return false;
            }
            command.Jobs = jobs;
        } else if (name == QLatin1String("--format")) {
            if (!AudioFormatFromName(value, command.Format)) {
                *error = QStringLiteral("--format must be wav, flac, ogg, opus, mp3 or m4b, not "
                                        "\"%1\".")
                             .arg(value);
                return false;
            }
            // FormatGiven lets the single-file check below tell an explicit --format from the
            // default value.
            command.FormatGiven = true;
        } else if (name == QLatin1String("--quality")) {
            if (!AudioQualityFromName(value, command.Quality)) {
                *error =
                    QStringLiteral("--quality must be low, normal or high, not \"%1\".").arg(value);
                return false;
            }
        } else if (name == QLatin1String("--title") || name == QLatin1String("--author")) {
            (name == QLatin1String("--title") ? command.Title : command.Author) =
                CleanCueText(value);
        } else if (name == QLatin1String("--voice")) {
            command.Voice = value.trimmed();
            if (command.Voice.isEmpty()) {
                *error = QStringLiteral("--voice needs a voice name (see --list-voices).");
                return false;
            }
        } else if (name == QLatin1String("--speed")) {
            bool ok = false;
            const int speed = value.trimmed().toInt(&ok);
            if (!ok || speed < kExportMinSpeed || speed > kExportMaxSpeed) {
                *error = QStringLiteral("--speed must be a whole number of words per minute "
                                        "from %1 to %2, not \"%3\".")
                             .arg(kExportMinSpeed)
                             .arg(kExportMaxSpeed)
                             .arg(value);
                return false;
            }
            command.Speed = speed;
        } else if (!SubtitleFormatFromName(value, command.Subtitles) ||
                   value.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
            *error = QStringLiteral("--subtitles must be srt, vtt or lrc, not \"%1\".").arg(value);
            // This branch handles --subtitles, the one value option left. "none" is refused here
            // even if SubtitleFormatFromName would accept it, so the option always names a real
            // subtitle kind.
            return false;
        }
    }
    // --list-voices excludes only --export and inputs. Other options given alongside it, such as
    // --speed, are parsed and then ignored.
    if (listGiven) {
        if (exportGiven || !inputs.isEmpty()) {
            *error = QStringLiteral("--list-voices is used on its own.");
            return false;
        }
        command.Action = TExportCommand::Action::ListVoices;
        return true;
    }
    if (!exportGiven) {
        *error = QStringLiteral("--export OUT.ext is missing.");
        return false;
    }
    // --resume is only meaningful for chapter files, so without --chapters it is an error rather
    // than silently ignored.
    if (command.Resume && !command.Chapters) {
        *error = QStringLiteral("--resume goes with --chapters: a single file is written whole "
                                "or not at all.");
        return false;
    }
    if (command.Chapters) {
        // The folder for the chapter files: an existing file there is never taken for one.
        const QFileInfo folder(command.Output);
        // A path that does not exist yet passes here. Only an existing non-folder is refused.
        if (folder.exists() && !folder.isDir()) {
            *error = QStringLiteral("With --chapters, %1 must be a folder, but it is a file.")
                         .arg(command.Output);
            return false;
        }
    } else {
        TAudioFormat format;
        // For one file the extension decides the format, and --format may only confirm it. For
        // example, "--format mp3" with "out.ogg" is an error.
        if (!AudioFormatForFile(command.Output, format)) {
            *error = QStringLiteral("Unknown audio format for \"%1\": the file name must end "
                                    "in %2.")
                         .arg(command.Output, ExtensionList());
            return false;
        }
        if (command.FormatGiven && format != command.Format) {
            *error = QStringLiteral("--format %1 does not match the file name \"%2\"; a single "
                                    "file's format follows its extension.")
                         .arg(AudioFormatExtension(command.Format), command.Output);
            return false;
        }
        command.Format = format;
    }
    // The input count is checked last, so errors about options are reported before a missing or
    // surplus text.
    if (inputs.size() != 1) {
        *error = inputs.isEmpty()
                     ? QStringLiteral("The text to read is missing: give a file name, or - for "
                                      "standard input.")
                     : QStringLiteral("Only one text can be read at a time; got %1.")
                           .arg(inputs.join(QStringLiteral(", ")));
        return false;
    }
    command.Input = inputs.front();
    command.Action = TExportCommand::Action::Export;
    return true;
}

QString ExportUsage(const QString &programName) {
    return QStringLiteral(
               "Usage: %1 --export OUT.ext [OPTIONS] FILE|-\n"
               "       %1 --export FOLDER --chapters [--format wav|flac|ogg|opus|mp3|m4b] "
               "[--resume] [OPTIONS] BOOK\n"
               "       %1 --list-voices\n"
               "\n"
               "Saves the reading of FILE (or of standard input, with -) as one audio file, "
               "without a window.\n"
               "The format follows OUT's extension: .wav, .flac, .ogg (Vorbis), .opus, .mp3 or "
               ".m4b "
               "(an audiobook: AAC in MP4). A book's chapters are marked in the file (Ogg, Opus, "
               "FLAC, MP3 and M4B), and its cover too.\n"
               "With --chapters, one file per chapter goes into FOLDER (made when missing), named "
               "\"NN - Chapter title.ext\", with the playlist \"Book title.m3u8\"; Opus unless "
               "--format says otherwise.\n"
               "  --resume          with --chapters: go on with an export that was interrupted; "
               "the chapters it\n"
               "                    finished are kept when the book and the settings are the "
               "same and their files\n"
               "                    are whole, the rest are written\n"
               "  --jobs N          speak with N speech processes at once (default: one per "
               "core, here %4); the\n"
               "                    sound is the same whatever N\n"
               "  --voice NAME      a voice's screen name or engine name (see --list-voices)\n"
               "  --speed WPM       words per minute, %2 to %3 (default: the voice's speed)\n"
               "  --subtitles KIND  also write OUT's name with .srt, .vtt or .lrc (word times); "
               "with --chapters, one per chapter\n"
               "  --quality Q       low, normal (the default) or high, made for speech:\n"
               "                      Opus  24, 32 or 48 kbit/s;  MP3 VBR about 52, 67 or "
               "77 kbit/s;\n"
               "                      M4B (AAC) about 50, 65 or 88 kbit/s;  Ogg Vorbis quality 3, "
               "4 or "
               "5;\n"
               "                      FLAC and WAV are lossless\n"
               "  --title TEXT      the title tag and the book's title (default: the document's)\n"
               "  --author TEXT     the artist tag (default: the document's author)\n"
               "Progress goes to standard error when it is a terminal. Exit status: 0 on success, "
               "1 when the export fails, 2 for wrong arguments.\n")
        .arg(programName)
        .arg(kExportMinSpeed)
        .arg(kExportMaxSpeed)
        .arg(DefaultExportJobs());
}

bool ResolveExportVoice(const QString &name, TExportVoice &voice, QString *error) {
    voice = TExportVoice();
    // An empty name skips none of the entries below, so the first voice of the first language in
    // the catalogue is taken.
    const QString wanted = name.trimmed();
    // The catalogue: screen names first, then the engine names its voices use.
    try {
        TLanguageList &list = LanguageList();
        // Pass 0 compares screen names and pass 1 engine names, so a screen-name match in any
        // language wins over an engine-name match.
        for (int pass = 0; pass < 2; ++pass) {
            for (int l = 0; l < list.Count(); ++l) {
                TLVUXLanguage *language = list.Objects(l);
                // Languages are loaded only when first needed, so their voice lists can be read.
                if (!language->Loaded())
                    language->Load();
                for (int v = 0; v < language->Count(); ++v) {
                    TLVUXVoice *entry = language->Voices(v);
                    const QString &key = pass == 0 ? entry->ScreenName() : entry->SAPIName();
                    if (!wanted.isEmpty() && key.compare(wanted, Qt::CaseInsensitive) != 0)
                        continue;
                    voice.ModeName = entry->SAPIName();
                    // A voice with no positive current speed falls back to 175 words per minute.
                    voice.Speed = entry->CurrentSpeed() > 0 ? entry->CurrentSpeed() : 175;
                    voice.Pitch = entry->CurrentPitch();
                    voice.Excluded = language->Exclude();
                    voice.ShownAs = entry->ScreenName();
                    // A speech-dispatcher voice is refused by the export itself, which says
                    // why (its sound cannot be written to a file).
                    if (PlaysOwnSound(voice.ModeName) ||
                        MakeSpeechEngines()->HasVoice(voice.ModeName))
                        return true;
                    *error = QStringLiteral("The voice \"%1\" needs the engine voice \"%2\", "
                                            "which is not installed.")
                                 .arg(voice.ShownAs, voice.ModeName);
                    return false;
                }
            }
        }
    } catch (const EError &) {
        // An unreadable catalogue leaves the engine's own voices.
    }
    // Reached when the catalogue had no match or could not be read. With no name given, the
    // engine's "Default" voice is used.
    if (wanted.isEmpty()) {
        voice.ModeName = QStringLiteral("Default");
        voice.ShownAs = voice.ModeName;
        return true;
    }
    // A name not found in the catalogue is tried as an engine voice name as it stands.
    if (PlaysOwnSound(wanted) || MakeSpeechEngines()->HasVoice(wanted)) {
        voice.ModeName = wanted;
        voice.ShownAs = wanted;
        return true;
    }
    // An engine prefix that is not known gets the refusal text for that name. A known engine with
    // no such voice gets the plain "no voice" message.
    if (!IsKnownEngine(SplitEngineName(wanted).Engine)) {
        *error = VoiceRefusal(wanted) + QStringLiteral(" See --list-voices.");
        return false;
    }
    *error = QStringLiteral("There is no voice named \"%1\" (see --list-voices).").arg(wanted);
    return false;
}

QStringList ExportVoiceList() {
    QStringList lines;
    try {
        TLanguageList &list = LanguageList();
        for (int l = 0; l < list.Count(); ++l) {
            TLVUXLanguage *language = list.Objects(l);
            if (!language->Loaded())
                language->Load();
            for (int v = 0; v < language->Count(); ++v) {
                TLVUXVoice *entry = language->Voices(v);
                // Each line is the screen name, a tab, then the language and the engine name in
                // parentheses.
                lines << QStringLiteral("%1\t%2 (%3)")
                             .arg(entry->ScreenName(), language->Name(), entry->SAPIName());
            }
        }
    } catch (const EError &) {
        // No catalogue: the engine's voices alone.
    }
    // Every engine's voices, grouped by engine, each by the name --voice takes.
    for (const TEngineVoiceGroup &group : GroupVoicesByEngine(MakeSpeechEngines()->VoiceNames()))
        for (const QString &name : group.Names)
            lines << name + u'\t' + group.Title + QStringLiteral(" voice");
    // Catalogue lines come first, then one line per engine voice, the name --voice accepts, then a
    // tab and the group's title.
    return lines;
}

namespace {

void Print(std::FILE *stream, const QString &text) {
    // Text is converted to the local 8-bit encoding for the console, and flushed at once so a
    // progress line ending in '\r' shows immediately.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

bool ReadStandardInput(QString &text, QString *error) {
    // Standard input is wrapped in a QFile so it can be read like any other file.
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read standard input: %1.").arg(in.errorString());
        return false;
    }
    QByteArray bytes;
    for (;;) {
        // Reading goes on in 64 KiB chunks until a read returns nothing.
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        // The limit is checked after each chunk, so at most one chunk past kMaxTextFileBytes is
        // read before the input is refused.
        if (bytes.size() > kMaxTextFileBytes) {
            *error =
                QStringLiteral("Standard input is larger than %1 MB.").arg(kMaxTextFileBytes >> 20);
            return false;
        }
    }
    text = DecodeText(bytes);
    return true;
}

QString Minutes(double seconds) {
    // Rounds to the nearest second, and minutes are not wrapped into hours. For example, 125.6 s
    // gives 126, which is "2:06", and 3700 s gives "61:40".
    const qint64 s = qint64(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

int RunExportCommand(const QStringList &args, const QString &programName) {
    TExportCommand command;
    QString error;
    // Argument errors print the message followed by the full usage, and exit with status 2, as the
    // usage text promises.
    if (!ParseExportArguments(args, command, &error)) {
        Print(stderr,
              QStringLiteral("%1: %2\n\n").arg(programName, error) + ExportUsage(programName));
        return 2;
    }
    if (command.Action == TExportCommand::Action::Help) {
        Print(stdout, ExportUsage(programName));
        return 0;
    }
    if (command.Action == TExportCommand::Action::ListVoices) {
        Print(stdout, ExportVoiceList().join(u'\n') + u'\n');
        return 0;
    }

    TExportVoice voice;
    // The voice is resolved before any document is read, so a wrong voice fails fast.
    if (!ResolveExportVoice(command.Voice, voice, &error)) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(programName, error));
        return 1;
    }
    TReadDocumentResult document;
    // With "-" only Text is filled. Info and Chapters stay empty, so the title and author below
    // fall back to empty values.
    const bool read = command.Input == QLatin1String("-")
                          ? ReadStandardInput(document.Text, &error)
                          : ReadExportDocument(command.Input, document, &error);
    if (!read) {
        Print(stderr,
              QStringLiteral("%1: cannot read %2: %3\n")
                  .arg(programName,
                       command.Input == QLatin1String("-") ? QStringLiteral("standard input")
                                                           : command.Input,
                       error));
        return 1;
    }

    // The text being read is never written over by the audio or the subtitles.
    if (command.Input != QLatin1String("-")) {
        // Comparing canonical paths catches the same file reached through a relative path or a
        // link. A target that does not exist yet has an empty canonical path and cannot equal the
        // source, which was just read.
        const QString source = QFileInfo(command.Input).canonicalFilePath();
        for (const QString &target :
             {command.Output, SubtitlePathFor(command.Output, command.Subtitles)}) {
            // An empty target, such as the subtitle path when no subtitles were asked for, is
            // skipped.
            if (!target.isEmpty() && QFileInfo(target).canonicalFilePath() == source) {
                Print(stderr, QStringLiteral("%1: %2 would be written over the text being read.\n")
                                  .arg(programName, target));
                return 1;
            }
        }
    }

    TExportRequest request;
    request.Text = document.Text;
    request.Voice = voice.ModeName;
    // A Speed of 0 means --speed was not given, so the voice's own speed is used.
    request.Speed = command.Speed > 0 ? command.Speed : voice.Speed;
    request.Pitch = voice.Pitch;
    request.Excluded = voice.Excluded;
    request.OutputPath = command.Output;
    request.Subtitles = command.Subtitles;
    request.Jobs = command.Jobs;
    // The lexicon file is loaded from the language folder into the request; what Load returns is
    // not checked here.
    TLexicon::Load(LanguageFolder() + QStringLiteral("lvplusLexicon.txt"), request.Lexicon);

    request.Quality = command.Quality;
    // The title comes from --title, then the document's own title, then the input's name without
    // its last suffix ("book.v2.epub" gives "book.v2"). With standard input and no title, it stays
    // empty.
    const QString title = !command.Title.isEmpty()         ? command.Title
                          : !document.Info.Title.isEmpty() ? CleanCueText(document.Info.Title)
                          : command.Input == QLatin1String("-")
                              ? QString()
                              : QFileInfo(command.Input).completeBaseName();
    const QString author =
        !command.Author.isEmpty() ? command.Author : CleanCueText(document.Info.Author);
    // Only each chapter's title and position are passed on to the book planner.
    QList<TBookChapterStart> chapters;
    for (const TDocumentChapter &chapter : document.Chapters)
        chapters.push_back({chapter.Title, chapter.Position});

    // Progress is shown only when standard error is a terminal, so redirected output stays free of
    // '\r' lines.
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    if (command.Chapters) {
        TBookExportRequest book;
        book.Base = request;
        book.Chapters = chapters;
        book.Folder = command.Output;
        book.Format = command.Format;
        book.Quality = command.Quality;
        book.Title = title;
        book.Author = author;
        // The cover goes into the base request's tags, which the book export uses for every
        // chapter file.
        book.Base.Tags.Cover = document.Info.Cover;
        book.Resume = command.Resume;
        std::function<void(const TBookProgress &)> progress;
        if (showProgress) {
            progress = [](const TBookProgress &p) {
                // The leading '\r' rewrites the same line, and the trailing spaces blank out what
                // was left of a longer previous line.
                Print(stderr, u'\r' + FormatBookProgress(p) + QStringLiteral("   "));
            };
        }
        const TBookExportResult result = RunBookExport(book, progress);
        if (showProgress)
            Print(stderr, QStringLiteral("\n"));
        if (showProgress && result.Kept > 0)
            Print(stderr, QStringLiteral("%1 of %2 chapters were kept from the interrupted "
                                         "export.\n")
                              .arg(result.Kept)
                              .arg(result.Seconds.size()));
        if (!result.Ok) {
            Print(stderr, QStringLiteral("%1: %2\n").arg(programName, result.Error));
            // When some chapters were finished before the failure, the message suggests --resume.
            if (!result.Files.isEmpty())
                Print(stderr, QStringLiteral("%1: the %2 chapter(s) finished are kept; the same "
                                             "command with --resume goes on from there.\n")
                                  .arg(programName)
                                  .arg(result.Files.size()));
            return 1;
        }
        return 0;
    }

    // One file: the document's chapters are marked in it, and its tags name the book.
    request.Tags.Title = title;
    // For a single file the book's title serves as both the title and the album tag.
    request.Tags.Album = title;
    request.Tags.Artist = author;
    request.Tags.Cover = document.Info.Cover;
    if (!chapters.isEmpty()) {
        // The text is rebuilt with the chapters by BookText, and request.Text is replaced with
        // that same text, the one PlanBookChapters is given, so each mark's From position refers
        // to the text that is spoken.
        const QString text = BookText(request.Text, chapters);
        for (const TBookChapter &chapter :
             PlanBookChapters(text, chapters, title, request.Excluded))
            request.MarkChapters.push_back({CleanCueText(chapter.Title), chapter.From});
        request.Text = text;
    }
    std::function<void(const TExportProgress &)> progress;
    if (showProgress) {
        progress = [](const TExportProgress &p) {
            const QString left = p.SecondsLeft < 0
                                     ? QString()
                                     : QStringLiteral(", %1 left").arg(Minutes(p.SecondsLeft));
            // "%1%%2" gives the whole percent, a literal '%', then the time left. For example,
            // Done 0.425 with 185 s left prints "42%, 3:05 left". A negative SecondsLeft means no
            // estimate, so that part is empty.
            Print(stderr, QStringLiteral("\r%1%%2   ").arg(int(p.Done * 100)).arg(left));
        };
    }
    // The request carries the tags and chapter marks set above, along with the text, voice and
    // output path.
    const TExportResult result = RunExport(request, progress);
    if (showProgress)
        Print(stderr, QStringLiteral("\n"));
    if (!result.Ok) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(programName, result.Error));
        return 1;
    }
    return 0;
}

} // namespace lectavo
