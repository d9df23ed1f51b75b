// The main of every widget test: one QApplication on the offscreen platform,
// the Fusion style and a fixed font, so pixels do not depend on the machine.
#include <QApplication>
#include <QFont>
#include <QStyleFactory>

#include <clocale>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The toolkit takes the user's locale; numbers in files stay in the C form.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    QApplication::setFont(font);
    return RUN_ALL_TESTS();
}
