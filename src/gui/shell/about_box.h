#pragma once
// The program's About box: picture with the version over it, web-site link and citation.

#include <QDialog>

class QLabel;

namespace vantric {

class VantricAbout : public QDialog {
    Q_OBJECT
public:
    // `citation` is the program's citation paragraph (HTML), the one the report starts with.
    explicit VantricAbout(const QString& citation, QWidget* parent = nullptr);

    QLabel* version_label() const { return version_label_; }
    QLabel* website_label() const { return website_label_; }
    QLabel* citation_label() const { return citation_label_; }

private:
    QLabel* version_label_ = nullptr;
    QLabel* website_label_ = nullptr;
    QLabel* citation_label_ = nullptr;
};

}  // namespace vantric
