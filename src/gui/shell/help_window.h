#pragma once
// Help pages: the program's own help window, which every way of asking for help opens (F1, Ctrl+H,
// the Help buttons and entries), and the desktop's web browser, which only its "Open in Browser"
// button (and the download page of the update check) asks for.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QToolButton;

namespace vantric {

// One window, reused: the page with its links, back and forward, a find box, and a button that
// opens the page at the same place in the desktop's browser.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Loads `url` (a "file://" address, with or without an anchor) and scrolls to its anchor.
    void show_page(const QUrl& url);

    QTextBrowser* browser() const { return browser_; }
    QLineEdit* find_box() const { return find_box_; }
    QToolButton* back_button() const { return back_; }
    QToolButton* forward_button() const { return forward_; }
    QPushButton* open_in_browser_button() const { return open_in_browser_; }
    // The line above the page: hidden, unless the browser could not be opened or a search found
    // nothing.
    QLabel* notice() const { return notice_; }

public slots:
    // Select the next (previous) match of the find box's text, wrapping around the page; false
    // when the page holds none.
    bool find_next();
    bool find_previous();
    // Opens the page shown, at its anchor, in the desktop's browser; says so when none opens.
    bool open_in_browser();
    // F1 or Ctrl+H in this window: the main page's contents.
    void show_help();

private:
    bool find(bool backward);
    void say(const QString& text);
    void page_changed();

    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
    QLineEdit* find_box_ = nullptr;
    QPushButton* open_in_browser_ = nullptr;
    QLabel* notice_ = nullptr;
    QTextBrowser* browser_ = nullptr;
};

// Shows `url` in the program's help window (created on first use, then reused), raised and usable
// even while a modal dialog runs.
void show_help_page(const QUrl& url);
// The help window as it stands (null before help was first asked for, or once closed).
HelpWindow* help_window();

// Opens `url` in the desktop's web browser; false when none opened.
bool open_in_desktop_browser(const QUrl& url);

// Test seam: while alive, opening an address in the browser asks `opener` instead of the desktop.
class ScopedUrlOpener {
public:
    explicit ScopedUrlOpener(std::function<bool(const QUrl&)> opener);
    ~ScopedUrlOpener();
    ScopedUrlOpener(const ScopedUrlOpener&) = delete;
    ScopedUrlOpener& operator=(const ScopedUrlOpener&) = delete;

private:
    std::function<bool(const QUrl&)> previous_;
};

// From now on F1, and Ctrl+H where no window's own Ctrl+H takes it (in a dialog), call show_help()
// of the window in front (a dialog's topic, the calculator's page, the main window's page).
// Installing twice changes nothing.
void install_help_key();

}  // namespace vantric
