#pragma once
// Help pages: in the desktop's web browser, or in a window of the program when no browser opens;
// and F1, which opens the help of whatever window is in front.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QTextBrowser;

namespace vantric {

// The program's own help window: the page, with a line above it saying why it is not in the
// browser.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    void show_page(const QUrl& url);

    QLabel* notice() const { return notice_; }
    QTextBrowser* browser() const { return browser_; }

private:
    QLabel* notice_ = nullptr;
    QTextBrowser* browser_ = nullptr;
};

// Opens `url` in the desktop's browser. When that fails, the page opens in the program's help
// window (one window, reused) and the result is false.
bool show_help_page(const QUrl& url);
// The help window as it stands (null before a page first fell back to it, or once closed).
HelpWindow* help_window();

// Test seam: while alive, opening an address asks `opener` instead of the desktop.
class ScopedUrlOpener {
public:
    explicit ScopedUrlOpener(std::function<bool(const QUrl&)> opener);
    ~ScopedUrlOpener();
    ScopedUrlOpener(const ScopedUrlOpener&) = delete;
    ScopedUrlOpener& operator=(const ScopedUrlOpener&) = delete;

private:
    std::function<bool(const QUrl&)> previous_;
};

// From now on F1 anywhere in the program calls show_help() of the window in front (a dialog's
// topic, the calculator's page, the main window's page). Installing twice changes nothing.
void install_help_key();

}  // namespace vantric
