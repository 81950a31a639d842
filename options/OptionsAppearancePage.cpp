// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/OptionsAppearancePage.h"

#include "components/editor/PlusMemoU.h"
#include "display/DisplayRules.h"
#include "host/WindowHost.h"
#include "options/OptionsRules.h"
#include "options/frmOptionsU.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

namespace lectavo {

// --- Link highlighting of the preview -----------------------------------------------------------

TUrlHighlighterU::TUrlHighlighterU(QObject *parent)
    : QSyntaxHighlighter(parent), UrlColor(Qt::blue), EmailColor(Qt::darkGreen) {}

void TUrlHighlighterU::highlightBlock(const QString &text) {
    static const QRegularExpression url(
        QStringLiteral(R"((?:\b(?:https?|ftp)://|\bwww\.)[^\s<>"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression email(QStringLiteral(R"(\b[\w.+-]+@[\w-]+(?:\.[\w-]+)+\b)"));
    // Underlines each match in the given colour. Where earlier formatting covered the same
    // characters, this format replaces it.
    const auto mark = [&](const QRegularExpression &re, const QColor &color) {
        QTextCharFormat format;
        format.setForeground(color);
        format.setFontUnderline(true);
        // globalMatch yields non-overlapping matches from left to right within this block only.
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // setFormat takes int positions, while the match reports qsizetype.
            setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()),
                      format);
        }
    };
    mark(email, EmailColor);
    mark(url, UrlColor);
}

// --- Colour pickers -------------------------------------------------------------------------

namespace {

// One entry of the picker's fixed list: the caption shown in the combo box and its RGB value.
struct TNamedColor {
    const char *name;
    QRgb rgb;
};
// Plain named colours only: the desktop theme's colours are not offered.
constexpr TNamedColor kColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

// A 16×16 square filled with the colour and outlined in gray, so a white or silver swatch still
// stands out against a white list.
QIcon Swatch(const QColor &color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

} // namespace

// Adds the named colours first, then a final "Custom" entry. Each item carries its QColor as item
// data, and SetSelectedColor and Picked read it back from there.
TColorPickerButton::TColorPickerButton(QWidget *parent) : QComboBox(parent) {
    for (const TNamedColor &c : kColors)
        addItem(Swatch(QColor(c.rgb)), QLatin1String(c.name), QColor(c.rgb));
    // Read before "Custom" is added, so it equals the number of named colours (16). Indices below
    // it are named colours and it is the custom entry's index.
    m_customIndex = count();
    addItem(Swatch(Qt::white), QStringLiteral("Custom"), QColor(Qt::white));
    // Replaceable hook for choosing a custom colour. Picked treats an empty hook like a cancelled
    // dialog.
    AskCustom = [this](const QColor &current) {
        return QColorDialog::getColor(current, this, QStringLiteral("Custom color"));
    };
    // Matches the first entry, Black, which the combo box selects as soon as its first item is
    // added.
    m_color = Qt::black;
    // activated fires only for user choices, not for setCurrentIndex, so SetSelectedColor never
    // loops back into Picked.
    connect(this, &QComboBox::activated, this, &TColorPickerButton::Picked);
}

// Stores the colour exactly as given, but compares an opaque copy against the list. A
// half-transparent red therefore still shows as "Red" while m_color keeps its alpha.
void TColorPickerButton::SetSelectedColor(const QColor &color) {
    m_color = color;
    const QColor opaque(color.rgb());
    // Only the named entries are searched. A colour left in the custom entry by an earlier choice
    // does not count as a match.
    for (int i = 0; i < m_customIndex; ++i)
        if (itemData(i).value<QColor>() == opaque) {
            setCurrentIndex(i);
            return;
        }
    // Any other colour is shown as the custom entry.
    setItemIcon(m_customIndex, Swatch(opaque));
    // The custom entry's swatch and data follow the colour, so choosing Custom again later starts
    // the dialog from it.
    setItemData(m_customIndex, opaque);
    setCurrentIndex(m_customIndex);
}

// Runs after the user picks an entry. OnColorChanged is emitted for a named entry or an accepted
// custom colour, even when it equals the old one, but not after a cancel.
void TColorPickerButton::Picked(int index) {
    if (index == m_customIndex) {
        // An empty hook gives an invalid QColor, which takes the cancel path below.
        const QColor chosen = AskCustom ? AskCustom(m_color) : QColor();
        if (!chosen.isValid()) {
            // Cancelled: the colour stays, and so does what the box shows.
            SetSelectedColor(m_color);
            return;
        }
        SetSelectedColor(chosen);
    } else {
        // The combo box already shows the chosen entry, so only the stored colour needs updating.
        m_color = itemData(index).value<QColor>();
    }
    Q_EMIT OnColorChanged();
}

// --- The page -------------------------------------------------------------------------------

TOptionsAppearancePage::TOptionsAppearancePage(TWindowHost &host, TfrmOptions &dialog)
    : m_host(host), m_dialog(dialog) {
    setObjectName(QStringLiteral("tabAppearance"));
    setAccessibleName(QStringLiteral("Appearance"));
    setAccessibleDescription(
        QStringLiteral("Colours and font of the editor, and where the window minimizes to"));

    // The preview shows text but takes no edits. It has no scroll bars, yet it still takes
    // keyboard focus so that it can be reached and read, and Tab leaves it instead of being typed.
    pmuFullScreen = new TPlusMemoU(this);
    pmuFullScreen->setObjectName(QStringLiteral("pmuFullScreen"));
    pmuFullScreen->SetDisplayOnly(true);
    pmuFullScreen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pmuFullScreen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pmuFullScreen->setFocusPolicy(Qt::StrongFocus);
    pmuFullScreen->setTabChangesFocus(true);
    pmuFullScreen->setAccessibleName(QStringLiteral("Preview"));
    pmuFullScreen->setAccessibleDescription(
        QStringLiteral("Shows the text in the chosen colours and font"));
    pmuFullScreen->setMinimumSize(360, 120);
    // It holds a sample web address and e-mail address so that the highlighter's colours can be
    // seen. Lines are separated by CRLF.
    pmuFullScreen->Lines().SetText(
        QStringLiteral("This is how your text will appear.\r\nWeb: http://www.example.com\r\n"
                       "E-mail: reader@example.com"));
    // Owned by the page and installed in the preview. The URL and e-mail pickers change its
    // colours directly.
    UrlHighlighterU1 = new TUrlHighlighterU(this);
    pmuFullScreen->SetHighlighter(UrlHighlighterU1);

    btnFullFont = new QPushButton(QStringLiteral("Change font..."), this);
    btnFullFont->setObjectName(QStringLiteral("btnFullFont"));
    btnFullFont->setAccessibleName(QStringLiteral("Change font"));
    btnFullFont->setAccessibleDescription(QStringLiteral("Chooses the editor's font and size"));

    auto *grid = new QGridLayout;
    // Makes one colour picker with a label in the given grid row: the label in column 0 as the
    // picker's buddy, the picker in column 1. The label's caption doubles as the picker's
    // accessible name.
    const auto picker = [&](TColorPickerButton *&p, QLabel *&label, const char *name,
                            const char *caption, const char *description, int row) {
        p = new TColorPickerButton(this);
        p->setObjectName(QLatin1String(name));
        label = new QLabel(QLatin1String(caption), this);
        label->setBuddy(p);
        p->setAccessibleName(QLatin1String(caption));
        p->setAccessibleDescription(QLatin1String(description));
        grid->addWidget(label, row, 0);
        grid->addWidget(p, row, 1);
    };
    // Only the URL and e-mail labels are kept in members, because FormCreate must hide them.
    QLabel *Label20 = nullptr, *Label21 = nullptr, *Label22 = nullptr;
    picker(clrFullBackColor, Label20, "clrFullBackColor", "Background color",
           "Colour behind the editor's text", 0);
    picker(clrFullTextColor, Label21, "clrFullTextColor", "Text color", "Colour of the text", 1);
    picker(clrFullSpokenWordBackground, Label22, "clrFullSpokenWordBackground",
           "Spoken word background", "Colour that marks the word being spoken", 2);
    picker(clrFullUrlColor, lblUrl, "clrFullUrlColor", "Url color", "Colour of web addresses", 3);
    picker(clrEmail, lblEmail, "clrEmail", "Email color", "Colour of e-mail addresses", 4);

    btnLowVision = new QPushButton(QStringLiteral("Set to Low Vision colors"), this);
    btnLowVision->setObjectName(QStringLiteral("btnLowVision"));
    btnLowVision->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    btnLowVision->setAccessibleName(QStringLiteral("Set to Low Vision colors"));
    btnLowVision->setAccessibleDescription(
        QStringLiteral("Large white Arial text on black, the spoken word marked red"));

    // Button ids: 0 for the task bar and 1 for the tray. tabAppearanceShow and CloseSteps rely on
    // these ids. The group is exclusive and starts with the task bar checked.
    rgMinType = new QGroupBox(QStringLiteral("Minimize to"), this);
    rgMinType->setObjectName(QStringLiteral("rgMinType"));
    MinTypeItems = new QButtonGroup(this);
    auto *minLayout = new QVBoxLayout(rgMinType);
    auto *taskBar = new QRadioButton(QStringLiteral("Task bar"), rgMinType);
    taskBar->setAccessibleDescription(QStringLiteral("Minimizing leaves a taskbar button"));
    auto *tray = new QRadioButton(QStringLiteral("System Tray"), rgMinType);
    tray->setAccessibleDescription(
        QStringLiteral("Minimizing hides the window behind an icon in the tray"));
    MinTypeItems->addButton(taskBar, 0);
    MinTypeItems->addButton(tray, 1);
    taskBar->setChecked(true);
    minLayout->addWidget(taskBar);
    minLayout->addWidget(tray);

    cbFSTop = new QCheckBox(QStringLiteral("Always On Top"), this);
    cbFSTop->setObjectName(QStringLiteral("cbFSTop"));
    cbFSTop->setAccessibleDescription(QStringLiteral("Keeps the window above other windows"));
    cbLargeButtons = new QCheckBox(QStringLiteral("Use large buttons"), this);
    cbLargeButtons->setObjectName(QStringLiteral("cbLargeButtons"));
    cbLargeButtons->setFont(QFont(QStringLiteral("Arial"), 14));
    cbLargeButtons->setAccessibleDescription(
        QStringLiteral("Shows the reading buttons in a larger size"));

    cbLargeWindow = new QCheckBox(QStringLiteral("Allow a large window"), this);
    cbLargeWindow->setObjectName(QStringLiteral("cbLargeWindow"));
    cbLargeWindow->setAccessibleName(QStringLiteral("Allow a large window"));
    cbLargeWindow->setAccessibleDescription(
        QStringLiteral("Lets the window grow past 640 by 480 pixels and be maximised, so that "
                       "large text shows more lines"));

    // Uses Qt's own dialog, because a native one has no child widgets to hide. The dialog cannot
    // change underline or strike-out: those are copied from the current font into the result.
    AskFont = [this](const QFont &current) -> std::optional<QFont> {
        QFontDialog fonts(current, this);
        fonts.setOption(QFontDialog::DontUseNativeDialog);
        fonts.setWindowTitle(QStringLiteral("Font"));
        // No effects: the underline and strike-out boxes and their group are not offered.
        for (QCheckBox *box : fonts.findChildren<QCheckBox *>()) {
            box->hide();
            if (auto *group = qobject_cast<QGroupBox *>(box->parentWidget()))
                group->hide();
        }
        // Cancelling yields no font, and btnFullFontClick then leaves the preview as it was.
        if (fonts.exec() != QDialog::Accepted)
            return std::nullopt;
        QFont chosen = fonts.selectedFont();
        chosen.setUnderline(current.underline());
        chosen.setStrikeOut(current.strikeOut());
        return chosen;
    };

    connect(clrFullBackColor, &TColorPickerButton::OnColorChanged, this,
            &TOptionsAppearancePage::clrFullBackColor0Click);
    connect(clrFullTextColor, &TColorPickerButton::OnColorChanged, this,
            &TOptionsAppearancePage::clrFullTextColor0Click);
    connect(clrFullSpokenWordBackground, &TColorPickerButton::OnColorChanged, this,
            &TOptionsAppearancePage::clrFullSpokenWordBackground0Click);
    connect(clrFullUrlColor, &TColorPickerButton::OnColorChanged, this,
            &TOptionsAppearancePage::clrFullUrlColor0Click);
    connect(clrEmail, &TColorPickerButton::OnColorChanged, this,
            &TOptionsAppearancePage::clrEmail0Click);
    connect(btnFullFont, &QPushButton::clicked, this, &TOptionsAppearancePage::btnFullFontClick);
    connect(btnLowVision, &QPushButton::clicked, this, &TOptionsAppearancePage::btnLowVisionClick);

    // Right column: pickers, font button, minimise choice and check boxes, pushed to the top by
    // the stretch. Left column: the stretching preview above the low-vision button.
    auto *right = new QVBoxLayout;
    right->addLayout(grid);
    right->addWidget(btnFullFont);
    right->addWidget(rgMinType);
    right->addWidget(cbLargeWindow);
    right->addWidget(cbFSTop);
    right->addWidget(cbLargeButtons);
    right->addStretch(1);
    auto *left = new QVBoxLayout;
    left->addWidget(pmuFullScreen, 1);
    left->addWidget(btnLowVision);
    auto *page = new QHBoxLayout(this);
    page->addLayout(left, 1);
    page->addLayout(right);
}

// Hides the always-on-top, large-buttons, URL and e-mail controls. They still exist, so
// tabAppearanceShow still fills them and CloseSteps hands their values back unchanged. The preview
// text is cut to one line without the sample addresses.
void TOptionsAppearancePage::FormCreate() {
    for (QWidget *w : std::initializer_list<QWidget *>{cbFSTop, cbLargeButtons, lblUrl,
                                                       clrFullUrlColor, lblEmail, clrEmail})
        w->hide();
    pmuFullScreen->Lines().SetText(QStringLiteral("This is how your text will appear"));
}

// Shows the window system sends, such as un-minimising the dialog, are spontaneous and leave the
// user's edits alone. Only a show from Qt itself, such as switching to this tab, reloads the page
// from the window.
void TOptionsAppearancePage::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (!e->spontaneous())
        tabAppearanceShow();
}

// Loads the page from the window's current display options. The preview gets the scheme first,
// then the background and text pickers read their colours back from the preview.
void TOptionsAppearancePage::tabAppearanceShow() {
    m_dialog.FAppearanceShown = true;
    const TDisplayOptions options = m_host.DisplayOptions();
    const TDisplayScheme &scheme = options.Scheme;
    pmuFullScreen->SetColor(ColorFromValue(scheme.Background));
    pmuFullScreen->SetFont(FontFromSpec(scheme.TextFont), ColorFromValue(scheme.TextFont.Color));
    clrFullBackColor->SetSelectedColor(pmuFullScreen->Color());
    clrFullTextColor->SetSelectedColor(pmuFullScreen->FontColor());
    clrEmail->SetSelectedColor(ColorFromValue(scheme.EmailColor));
    clrFullUrlColor->SetSelectedColor(ColorFromValue(scheme.UrlColor));
    // The highlighter takes the pickers' stored colours, so the preview and the pickers agree.
    UrlHighlighterU1->UrlColor = clrFullUrlColor->SelectedColor();
    UrlHighlighterU1->EmailColor = clrEmail->SelectedColor();
    pmuFullScreen->ReApplyHighlighting();
    clrFullSpokenWordBackground->SetSelectedColor(ColorFromValue(scheme.SpokenWordColor));
    // Marks the preview again in the spoken-word colour just loaded.
    clrFullSpokenWordBackground0Click();
    MinTypeItems->button(options.TrayIcon ? 1 : 0)->setChecked(true);
    cbFSTop->setChecked(options.StayOnTop);
    cbLargeButtons->setChecked(options.LargeButtons);
    cbLargeWindow->setChecked(options.AllowLargeWindow);
}

void TOptionsAppearancePage::clrFullBackColor0Click() {
    pmuFullScreen->SetColor(clrFullBackColor->SelectedColor());
}

void TOptionsAppearancePage::clrFullTextColor0Click() {
    pmuFullScreen->SetFont(pmuFullScreen->Font(), clrFullTextColor->SelectedColor());
}

void TOptionsAppearancePage::clrFullSpokenWordBackground0Click() {
    // The first word is marked the way the spoken word is marked while reading.
    pmuFullScreen->SetRangeColors(0, 4, QColor(), clrFullSpokenWordBackground->SelectedColor());
}

void TOptionsAppearancePage::clrFullUrlColor0Click() {
    UrlHighlighterU1->UrlColor = clrFullUrlColor->SelectedColor();
    pmuFullScreen->ReApplyHighlighting();
}

void TOptionsAppearancePage::clrEmail0Click() {
    UrlHighlighterU1->EmailColor = clrEmail->SelectedColor();
    pmuFullScreen->ReApplyHighlighting();
}

// Only the font changes: the preview keeps its current text colour.
void TOptionsAppearancePage::btnFullFontClick() {
    if (!AskFont)
        return;
    if (const std::optional<QFont> font = AskFont(pmuFullScreen->Font()))
        pmuFullScreen->SetFont(*font, pmuFullScreen->FontColor());
}

// Changes only the preview and the pickers; nothing reaches the window until CloseSteps. Only the
// family and size are taken from the low-vision scheme's font, so other properties of the current
// font stay. The URL and e-mail colours are left as they are.
void TOptionsAppearancePage::btnLowVisionClick() {
    const TDisplayScheme scheme = LowVisionScheme(m_host.DisplayOptions().Scheme);
    QFont font = pmuFullScreen->Font();
    font.setFamily(scheme.TextFont.Name);
    font.setPointSize(scheme.TextFont.Size);
    pmuFullScreen->SetFont(font, pmuFullScreen->FontColor());
    clrFullBackColor->SetSelectedColor(ColorFromValue(scheme.Background));
    pmuFullScreen->SetColor(clrFullBackColor->SelectedColor());
    clrFullTextColor->SetSelectedColor(ColorFromValue(scheme.TextFont.Color));
    pmuFullScreen->SetFont(pmuFullScreen->Font(), clrFullTextColor->SelectedColor());
    clrFullSpokenWordBackground->SetSelectedColor(ColorFromValue(scheme.SpokenWordColor));
    clrFullSpokenWordBackground0Click();
    // 36-point text needs room: the window may then grow to show more lines.
    cbLargeWindow->setChecked(true);
}

// Starts from the window's current options, so fields this page does not show survive. Background,
// font and text colour are read from the preview rather than the pickers, because the font dialog
// and the low-vision button change the preview directly. The hidden controls are included.
void TOptionsAppearancePage::CloseSteps() {
    TDisplayOptions options = m_host.DisplayOptions();
    TDisplayScheme &scheme = options.Scheme;
    scheme.Background = ValueFromColor(pmuFullScreen->Color());
    scheme.TextFont = SpecFromFont(pmuFullScreen->Font(), pmuFullScreen->FontColor());
    scheme.UrlColor = ValueFromColor(clrFullUrlColor->SelectedColor());
    scheme.EmailColor = ValueFromColor(clrEmail->SelectedColor());
    scheme.SpokenWordColor = ValueFromColor(clrFullSpokenWordBackground->SelectedColor());
    options.StayOnTop = cbFSTop->isChecked();
    // The exclusive group always has one of ids 0 or 1 checked, so anything other than the tray
    // means the task bar.
    options.TrayIcon = MinTypeItems->checkedId() == 1;
    options.LargeButtons = cbLargeButtons->isChecked();
    options.AllowLargeWindow = cbLargeWindow->isChecked();
    m_host.ApplyDisplay(options);
}

} // namespace lectavo
