// The application object: starts the toolkit, names the program, creates the
// main window and runs the message loop.
#pragma once

#include <QApplication>

#include <memory>
#include <string>

class TForm;

class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();

    void Initialize();
    /// The name the desktop lists the running program under.
    void setTitle(const std::string& title);

    /// Creates the main window; it is shown when Run starts.
    template <class Form>
    void CreateForm(Form*& form)
    {
        form = new Form();
        m_mainForm.reset(form);
    }

    /// Shows the main window and runs until it is closed; then destroys it.
    int Run();

private:
    QApplication m_app;
    std::unique_ptr<TForm> m_mainForm;
};

/// Makes X11 send one release per held key instead of release/press pairs
/// (a no-op elsewhere). Returns whether the X server agreed.
bool enableDetectableAutoRepeat();
