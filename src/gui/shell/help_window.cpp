#include "gui/shell/help_window.h"

#include "gui/shell/icons.h"
#include "gui/shell/text_lookup.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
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

// F1 is caught before any widget sees it: a dialog's own widgets would otherwise swallow it.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
            return QObject::eventFilter(watched, event);
        // The key goes to the focus widget, which sits in the window in front.
        QWidget* front = nullptr;
        if (auto* widget = qobject_cast<QWidget*>(watched)) front = widget->window();
        if (!front) front = QApplication::activeModalWidget();
        if (!front) front = QApplication::activeWindow();
        // Every window with help has a show_help slot: dialogs open their topic, the calculator
        // its page, the main window the main page.
        if (front && front->metaObject()->indexOfMethod("show_help()") >= 0)
            QMetaObject::invokeMethod(front, "show_help");
        else
            open_help(QStringLiteral("vantric"));
        return true;
    }
};

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(get_icon(QStringLiteral("vantric_icon")));
    setWindowTitle(ui_text("Help") + QStringLiteral(" \u2014 Vantric"));
    auto* layout = new QVBoxLayout(this);
    notice_ = new QLabel(ui_text("help_no_browser"), this);
    notice_->setObjectName(QStringLiteral("help_notice"));
    notice_->setWordWrap(true);
    notice_->setStyleSheet(QStringLiteral("QLabel {background: #fff3c4; padding: 6px}"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("help_browser"));
    // Links to the web site still want a browser; links within the page stay here.
    browser_->setOpenExternalLinks(false);
    layout->addWidget(notice_);
    layout->addWidget(browser_);
    resize(900, 700);
}

void HelpWindow::show_page(const QUrl& url) {
    browser_->setSource(url);
    setWindowTitle(ui_text("Help") + QStringLiteral(" \u2014 ") + url.fileName());
}

bool show_help_page(const QUrl& url) {
    const bool opened = url_opener() ? url_opener()(url) : QDesktopServices::openUrl(url);
    if (opened) return true;
    QPointer<HelpWindow>& window = the_help_window();
    if (!window) window = new HelpWindow();
    window->show_page(url);
    window->show();
    window->raise();
    window->activateWindow();
    return false;
}

HelpWindow* help_window() {
    return the_help_window().data();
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
