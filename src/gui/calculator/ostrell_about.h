#pragma once
// The calculator's own About box.

#include <QDialog>

namespace vantric {

class OstrellAbout : public QDialog {
    Q_OBJECT
public:
    explicit OstrellAbout(QWidget* parent = nullptr);
};

}  // namespace vantric
