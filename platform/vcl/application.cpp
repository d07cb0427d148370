#include "application.h"
#include "form.h"

TApplication::TApplication(int& argc, char** argv) : m_app(argc, argv) {}

TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    enableDetectableAutoRepeat();
}

void TApplication::setTitle(const std::string& title)
{
    const QString name = QString::fromStdString(title);
    QApplication::setApplicationName(name);
    QGuiApplication::setDesktopFileName(name.toLower());
}

int TApplication::Run()
{
    if (!m_mainForm)
        return 0;
    m_mainForm->show();
    const int rc = QApplication::exec();
    m_mainForm.reset();
    return rc;
}
