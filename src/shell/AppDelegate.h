#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>

#include "appmodel/AppModel.h"
#include "platform/LaunchToken.h"
#include "shell/QuitGuard.h"

class QWidget;

namespace corvane {

class AboutBox;
class ClockWindow;
class MainMenu;
class SettingsWindow;
class ThemeProvider;

// Owns the model and the two windows and turns the model's announcements
// into window operations: where the clock window stands, whether it floats,
// when the settings window opens, and how the program ends.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `deps` is handed to the model; tests pass fakes.
    explicit AppDelegate(AppModelDeps deps, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Builds the menu, the model and the clock window, restores the frame
    // and starts the model. Call once.
    void setUp();

    AppModel* model() const { return model_.get(); }
    ClockWindow* window() const { return window_; }
    QWidget* settingsWindow() const;
    // "Über Corvane", once it was asked for.
    AboutBox* aboutBox() const;

    void showAbout();

    // De-minimises the clock window and brings it to the front ...
    void showClock();
    // ... for a second start that asked for it with its launch's token.
    void showClockFor(const LaunchToken& launch);
    void minimizeToDock();
    void toggleClockFullScreen();
    void showSettingsWindow();

    void restoreWindowFrame();
    void saveWindowFrame();
    void fitSquareForSingleClock();
    void keepWindowOnScreen();
    void applyWindowAppearance();

    // "Corvane beenden": asks first when alarms or countdowns are armed.
    void requestQuit();
    // The ordered end for every way out (menu, signal, session): runs once.
    void shutdown();

    // How the quit question is asked; tests replace it.
    void setQuitPrompt(QuitPrompt prompt) { quitPrompt_ = std::move(prompt); }

private:
    void connectModel();
    void connectWindow();
    void minimizeClockWindow();
    void placeSettingsWindow();
    void storeFrame(QSize size, std::optional<QPoint> place);

    AppModelDeps deps_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<MainMenu> menu_;
    std::unique_ptr<ClockWindow> windowOwner_;
    ClockWindow* window_ = nullptr;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    ThemeProvider* themeProvider_ = nullptr;
    QPointer<AboutBox> about_;
    QuitPrompt quitPrompt_;
    bool adjustingFrame_ = false;
    bool minimizeAfterFullScreen_ = false;
    // Minimised by us where the window system never says so (native
    // Wayland), and not active since.
    bool minimizedUnseen_ = false;
    bool fullScreenActive_ = false;
    // The frame from before full screen, kept until the window shows a
    // geometry other than `leftFullScreenGeometry_` (the one it had when
    // full screen ended).
    struct WindowedFrame {
        QSize size;
        std::optional<QPoint> place;  // as the window system reported it
    };
    std::optional<WindowedFrame> windowedFrame_;
    QRect leftFullScreenGeometry_;
    bool shutDown_ = false;
};

}  // namespace corvane
