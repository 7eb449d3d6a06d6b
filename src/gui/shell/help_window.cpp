#include "gui/shell/help_window.h"

#include "core/text/format.h"
#include "gui/shell/icons.h"
#include "gui/shell/text_lookup.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace vantric {

namespace {

std::function<bool(const QUrl&)>& url_opener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

QPointer<HelpWindow>& the_help_window() {
    static QPointer<HelpWindow> window;
    return window;
}

bool is_help_key(const QKeyEvent& key) {
    if (key.key() == Qt::Key_F1) return true;
    return key.key() == Qt::Key_H && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// F1 is caught before any widget sees it: a dialog's own widgets would otherwise swallow it.
// Ctrl+H reaches this filter only where no window's own shortcut took it first, as in a dialog.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !is_help_key(*static_cast<QKeyEvent*>(event)))
            return QObject::eventFilter(watched, event);
        // The key goes to the focus widget, which sits in the window in front.
        QWidget* front = nullptr;
        if (auto* widget = qobject_cast<QWidget*>(watched)) front = widget->window();
        if (!front) front = QApplication::activeModalWidget();
        if (!front) front = QApplication::activeWindow();
        // Every window with help has a show_help slot: dialogs open their topic, the calculator
        // its page, the main window and the help window the main page.
        if (front && front->metaObject()->indexOfMethod("show_help()") >= 0)
            QMetaObject::invokeMethod(front, "show_help");
        else
            open_help(QStringLiteral("vantric"));
        return true;
    }
};

QToolButton* navigation_button(QStyle::StandardPixmap icon, const char* text, const char* name,
                               const QKeySequence& keys, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setText(ui_text(text));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(button->text() + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                       QStringLiteral(")"));
    button->setShortcut(keys);
    button->setEnabled(false);
    return button;
}

// The pages' icons are 256-pixel pictures that their style sheet shrinks. This viewer reads no
// style sheet, so a page gets the sheet's sizes as attributes before it is read: the masthead's
// picture 64 pixels, a heading's icon 32, an icon within the text 20.
class HelpPageView : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource || resource.typeId() != QMetaType::QByteArray) return resource;
        QString page = QString::fromUtf8(resource.toByteArray());
        static const QRegularExpression heading_icon(QStringLiteral("(<h[23][^>]*>\\s*)<img class=\"icon\""));
        page.replace(heading_icon, QStringLiteral("\\1<img class=\"icon\" width=\"32\" height=\"32\""));
        static const QRegularExpression text_icon(QStringLiteral("<img class=\"icon\"(?! width)"));
        page.replace(text_icon, QStringLiteral("<img class=\"icon\" width=\"20\" height=\"20\""));
        static const QRegularExpression masthead(QStringLiteral("(<header class=\"masthead\"[^>]*>\\s*)<img "));
        page.replace(masthead, QStringLiteral("\\1<img width=\"64\" height=\"64\" "));
        return page;
    }
};

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("help_window"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal without a parent window: it blocks no other window, and, shown after a modal
    // dialog, it is not blocked by that dialog either. So a dialog's Help gives a window the user
    // can scroll, search and close while the dialog waits.
    setWindowModality(Qt::WindowModal);
    setWindowIcon(get_icon(QStringLiteral("vantric_icon")));
    setWindowTitle(ui_text("Help") + QStringLiteral(" \u2014 Vantric"));

    back_ = navigation_button(QStyle::SP_ArrowBack, "Back", "help_back", QKeySequence::Back, this);
    forward_ = navigation_button(QStyle::SP_ArrowForward, "Forward", "help_forward", QKeySequence::Forward, this);
    auto* contents = new QToolButton(this);
    contents->setObjectName(QStringLiteral("help_contents"));
    contents->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    contents->setText(ui_text("Contents"));
    contents->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    find_box_ = new QLineEdit(this);
    find_box_->setObjectName(QStringLiteral("help_find"));
    find_box_->setPlaceholderText(ui_text("Find"));
    find_box_->setClearButtonEnabled(true);
    find_box_->setMinimumWidth(180);
    auto* previous = new QToolButton(this);
    previous->setObjectName(QStringLiteral("help_find_previous"));
    previous->setArrowType(Qt::UpArrow);
    previous->setToolTip(ui_text("Previous") + QStringLiteral(" (") +
                         QKeySequence(QKeySequence::FindPrevious).toString(QKeySequence::NativeText) +
                         QStringLiteral(")"));
    auto* next = new QToolButton(this);
    next->setObjectName(QStringLiteral("help_find_next"));
    next->setArrowType(Qt::DownArrow);
    next->setToolTip(ui_text("Next") + QStringLiteral(" (") +
                     QKeySequence(QKeySequence::FindNext).toString(QKeySequence::NativeText) + QStringLiteral(")"));

    open_in_browser_ = new QPushButton(ui_text("Open in Browser"), this);
    open_in_browser_->setObjectName(QStringLiteral("help_open_in_browser"));
    open_in_browser_->setAutoDefault(false);

    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("help_notice"));
    notice_->setWordWrap(true);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice_->setStyleSheet(QStringLiteral("QLabel {background: #fff3c4; padding: 6px}"));
    notice_->hide();

    browser_ = new HelpPageView(this);
    browser_->setObjectName(QStringLiteral("help_browser"));
    // Every link the pages hold is to a page or an anchor of their own; they open here.
    browser_->setOpenExternalLinks(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(back_);
    bar->addWidget(forward_);
    bar->addWidget(contents);
    bar->addSpacing(12);
    bar->addWidget(find_box_, 1);
    bar->addWidget(previous);
    bar->addWidget(next);
    bar->addStretch();
    bar->addWidget(open_in_browser_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(notice_);
    layout->addWidget(browser_, 1);

    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(contents, &QToolButton::clicked, this, &HelpWindow::show_help);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::page_changed);
    connect(previous, &QToolButton::clicked, this, &HelpWindow::find_previous);
    connect(next, &QToolButton::clicked, this, &HelpWindow::find_next);
    connect(find_box_, &QLineEdit::returnPressed, this, &HelpWindow::find_next);
    // Typing searches as it goes: from the start of the match shown, so a longer text stays on it.
    connect(find_box_, &QLineEdit::textEdited, this, [this] {
        QTextCursor cursor = browser_->textCursor();
        if (cursor.hasSelection() && browser_->viewport()->rect().intersects(browser_->cursorRect(cursor))) {
            cursor.setPosition(cursor.selectionStart());
            browser_->setTextCursor(cursor);
        }
        find_next();
    });
    connect(open_in_browser_, &QPushButton::clicked, this, &HelpWindow::open_in_browser);
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        find_box_->setFocus();
        find_box_->selectAll();
    });
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this, &HelpWindow::find_next);
    connect(new QShortcut(QKeySequence::FindPrevious, this), &QShortcut::activated, this, &HelpWindow::find_previous);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    resize(900, 700);
}

void HelpWindow::show_page(const QUrl& url) {
    notice_->hide();
    browser_->setSource(url);
}

void HelpWindow::page_changed() {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? ui_text("Help") + QStringLiteral(" \u2014 Vantric") : title);
}

bool HelpWindow::find_next() {
    return find(false);
}

bool HelpWindow::find_previous() {
    return find(true);
}

bool HelpWindow::find(bool backward) {
    const QString text = find_box_->text();
    notice_->hide();
    if (text.isEmpty()) return false;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // The reader looks for what follows the part of the page in view, not for what follows the
    // last match or the top of the page, when those are out of sight.
    const QRect view = browser_->viewport()->rect();
    if (!view.intersects(browser_->cursorRect()))
        browser_->setTextCursor(browser_->cursorForPosition(backward ? view.bottomRight() : view.topLeft()));
    if (browser_->find(text, flags)) return true;
    // Past the last match the search goes round to the other end of the page.
    const QTextCursor kept = browser_->textCursor();
    QTextCursor cursor = kept;
    cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    browser_->setTextCursor(cursor);
    if (browser_->find(text, flags)) return true;
    browser_->setTextCursor(kept);
    say(QString::fromStdString(format_text(get_text("help_find_none"), {text.toStdString()})));
    return false;
}

bool HelpWindow::open_in_browser() {
    const QUrl url = browser_->source();
    if (open_in_desktop_browser(url)) {
        notice_->hide();
        return true;
    }
    say(QString::fromStdString(format_text(get_text("help_no_browser"), {url.toString().toStdString()})));
    return false;
}

void HelpWindow::show_help() {
    show_page(QUrl(help_url(QStringLiteral("vantric"))));
}

void HelpWindow::say(const QString& text) {
    notice_->setText(text);
    notice_->show();
}

void show_help_page(const QUrl& url) {
    QPointer<HelpWindow>& window = the_help_window();
    if (!window) window = new HelpWindow();
    window->show_page(url);
    // A modal dialog shown after the help window blocks it; shown again, the help window comes
    // after the dialog and is usable.
    QWidget* modal = QApplication::activeModalWidget();
    if (window->isVisible() && modal && modal != window) window->hide();
    window->show();
    window->raise();
    window->activateWindow();
}

HelpWindow* help_window() {
    return the_help_window().data();
}

bool open_in_desktop_browser(const QUrl& url) {
    return url_opener() ? url_opener()(url) : QDesktopServices::openUrl(url);
}

ScopedUrlOpener::ScopedUrlOpener(std::function<bool(const QUrl&)> opener) : previous_(std::move(url_opener())) {
    url_opener() = std::move(opener);
}

ScopedUrlOpener::~ScopedUrlOpener() {
    url_opener() = std::move(previous_);
}

void install_help_key() {
    static HelpKeyFilter* filter = nullptr;
    if (filter || !qApp) return;
    filter = new HelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace vantric
