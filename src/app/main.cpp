#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;  // replaced by MainWindow as the shell lands
    window.setWindowTitle("Vantric");
    window.show();
    return app.exec();
}
