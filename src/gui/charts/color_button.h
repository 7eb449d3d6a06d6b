#pragma once
// A push button that holds a colour text and shows it as its background. Pressing it opens the
// colour dialog with the current colour; a picked colour is stored as "#rrggbb" in lower case.
// Disabled, it shows the colour faded into the window's, so that it reads as switched off like the
// controls around it.

#include <QPushButton>
#include <QString>

namespace vantric {

class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(const QString& color, QWidget* parent = nullptr);

    const QString& color() const { return color_; }
    void set_color(const QString& color);

public slots:
    void choose_color();

protected:
    void changeEvent(QEvent* event) override;

private:
    void show_color();

    QString color_;
};

}  // namespace vantric
