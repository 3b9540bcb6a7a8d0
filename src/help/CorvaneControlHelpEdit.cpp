// SPDX-License-Identifier: MIT
#include "help/CorvaneControlHelpEdit.h"

#include "help/BuiltInHelp.h"
#include "platform/Dialogs.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTime>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The text area's lines. toPlainText() would turn no-break spaces into plain ones, so an unchanged file would not
// save as it was read: the raw text is split at the paragraph and line separators that stand for line ends.
QStringList editorLines(const QPlainTextEdit* edit) {
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// Each character with its code, so that invisible ones can be named too: "→ (U+2192), 日 (U+65E5)".
QString characterList(const QList<char32_t>& characters) {
    constexpr qsizetype kShown = 10;
    QStringList named;
    for (qsizetype i = 0; i < characters.size() && i < kShown; ++i) {
        const char32_t c = characters.at(i);
        named << QString::fromUcs4(&c, 1) + QStringLiteral(" (U+%1)").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    if (characters.size() > kShown)
        named << QCoreApplication::translate("CorvaneControlHelpEdit", "and %1 more").arg(characters.size() - kShown);
    return named.join(QStringLiteral(", "));
}

} // namespace

CorvaneControlHelpEdit::CorvaneControlHelpEdit(const QString& homeFolder, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_home(homeFolder), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("CorvaneControlHelpEdit"));
    onActivation(this, [this] { activate(); });
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("Help Edit"));

    TextDisplay = new QPlainTextEdit(this);
    TextDisplay->setObjectName(QStringLiteral("TextDisplay"));
    TextDisplay->setFont(fixedFont(QStringLiteral("Courier"), 9.75));
    TextDisplay->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextDisplay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextDisplay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The window may be resized; the text area keeps its size and place.
    TextDisplay->setFixedSize(720, 460);

    cmdSave = new QPushButton(tr("Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    connect(cmdSave, &QPushButton::clicked, this, &CorvaneControlHelpEdit::cmdSave_Click);

    lblCurrentFile = new QLabel(this);
    lblCurrentFile->setObjectName(QStringLiteral("lblCurrentFile"));
    lblCurrentFile->setTextFormat(Qt::PlainText);
    lblCurrentFile->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TextDisplay, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(cmdSave, 0, Qt::AlignLeft);
    layout->addStretch();
}

void CorvaneControlHelpEdit::keyPressEvent(QKeyEvent* event) {
    // "Save" is the window's cancel button: Escape saves. The program's own help, shown unchanged, is no edit of
    // the user's: Escape leaves the home folder without a help file, as it was.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!(m_showsBuiltIn && !TextDisplay->document()->isModified()))
            cmdSave->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CorvaneControlHelpEdit::activate() {
    const QString path = m_home.pathOf(homefile::kHelpText);
    lblCurrentFile->setText(path);
    setWindowTitle(tr("Help Edit  %1").arg(path));
    // Something else than a file in the help file's place (a named pipe would hold the window for ever) is neither
    // read nor replaced.
    if (const std::optional<QString> why = textfile::notARegularFile(path)) {
        m_loadRefused = tr("The help file %1 was not loaded, so it was not saved: %2.").arg(path, *why);
        m_dialogs.tell(tr("The help file %1 cannot be opened: %2.").arg(path, *why));
        return;
    }
    const QFileInfo info(path);
    if (info.exists() && info.size() > kMaxHelpBytes) {
        m_loadRefused = tr("The help file is larger than %1 bytes and was not loaded, so it was not saved: "
                           "the text here is not its content.")
                            .arg(kMaxHelpBytes);
        m_dialogs.tell(tr("The file is too large to open."), {}, Icon::None);
        return;
    }
    m_loadRefused.clear();
    // Coming back to the editor keeps what the user typed and has not saved yet: a window switch must not lose it.
    if (TextDisplay->document()->isModified())
        return;
    // Without a help file the editor starts from the program's own help; "Save" then writes it into the home folder.
    m_showsBuiltIn = !QFileInfo::exists(path);
    const textfile::Lines file = m_showsBuiltIn ? textfile::Lines{builtInHelp(), textfile::CodePage::System}
                                                : textfile::readText(path).value_or(textfile::Lines{});
    m_codePage = file.codePage;
    TextDisplay->setPlainText(file.lines.join(QLatin1Char('\n')));
}

void CorvaneControlHelpEdit::cmdSave_Click() {
    const QString path = lblCurrentFile->text();
    if (path.isEmpty())
        return;
    if (!m_loadRefused.isEmpty()) {
        m_dialogs.tell(m_loadRefused);
        return;
    }
    const QStringList lines = editorLines(TextDisplay);
    textfile::CodePage codePage = m_codePage;
    if (codePage == textfile::CodePage::Windows1252) {
        // Text typed into a legacy file that Windows-1252 cannot hold is never written as "?": the user chooses.
        const QList<char32_t> missing = textfile::unencodable(lines.join(QLatin1Char('\n')), codePage);
        if (!missing.isEmpty()) {
            const Answer answer = m_dialogs.message(Message{
                tr("The help file is written in the Windows-1252 code page, which cannot hold these characters:\n"
                   "%1\n\nSave the help file in the system code page (UTF-8) instead?")
                    .arg(characterList(missing)),
                Buttons::YesNo, Icon::Exclamation, Answer::No, tr("Help Edit")});
            if (answer != Answer::Yes)
                return;
            codePage = textfile::CodePage::System;
        }
    }
    const Outcome written = textfile::writeLines(path, lines, codePage);
    if (!written.ok()) {
        m_dialogs.tell(written.problem());
        return;
    }
    m_codePage = codePage;
    m_showsBuiltIn = false;
    TextDisplay->document()->setModified(false);
    const QString time = QLocale::c().toString(QTime::currentTime(), QStringLiteral("hh:mm AP"));
    setWindowTitle(tr("Help Edit %1 - Saved %2").arg(path, time));
}

} // namespace corvane
