#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("调频谐振文件管理"));
    window.resize(718, 410);
    window.show();
    return app.exec();
}
