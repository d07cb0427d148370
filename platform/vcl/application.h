// The application object: starts the toolkit, names the program, creates the
// main window and runs the message loop. However the program is asked to end
// (the close box, SIGTERM, SIGINT, SIGHUP, the session ending, the display
// going away), the main window's destroy handler runs before the process goes.
#pragma once

#include <QApplication>

#include <memory>
#include <string>
#include <thread>

class TForm;

/// Checks, before the toolkit starts, that there is a desktop to show a window
/// on; if not, says so in one line on stderr and exits with status 1.
class TDesktopCheck {
public:
    TDesktopCheck();
};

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

    /// Shows the main window and runs until it is closed or the program is
    /// told to end; then destroys the window. Returns the exit status.
    int Run();

    /// The process is about to end without the main window being destroyed
    /// (the display connection is gone): runs the window's destroy handler
    /// while it still can.
    static void displayLost();

    /// What turns the notes off when the process exits from a thread other
    /// than the window's (the toolkit's X connection broken), without the
    /// window.
    static void setAbruptEnd(void (*silence)());

private:
    void watchEndSignals();
    void endRequested();

    TDesktopCheck m_desktopCheck; // before the toolkit: it aborts without a display
    QApplication m_app;
    std::unique_ptr<TForm> m_mainForm;
    std::thread m_fontsReady;
    bool m_ending = false;
};
