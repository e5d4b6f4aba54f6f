#pragma once

#include "AudioEngine.h"
#include "DemoLook.h"
#include "OrvAudioThumbnail.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/* The content of the application window.

   A header with the product image, the version and notice labels, the
   waveform display in the middle and a row of buttons at the bottom: "Load",
   "Play", "Jump", "cueBack" and "cueFwd". A file comes in through "Load" (a
   file dialog) or by dropping it onto the window; it is analysed behind the
   modal "Analyse" window and shown with one coloured zone per section cue.
   The space bar starts and stops playback, a click on the waveform jumps to
   the best-matching beat of the clicked section.

   While a file dialog or an analysis runs modally, a quit must not reach the
   message loop: the nested loop would then never end. requestQuit() cancels
   the modal step instead and quits once it has returned.

   @code
   MainComponent panel;
   window.setContentNonOwned (&panel, false);
   panel.requestQuit ([] { juce::JUCEApplication::quit(); });
   @endcode
*/
class MainComponent : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      public AudioEngine::Listener,
                      public orvAudioThumbnail::Listener
{
public:
    /** The message shown instead of zones when an analysis gives fewer than two cues. */
    static constexpr const char* shortFileMessage =
        "File is to short\n and contains only one cuepoint or none.\n try a longer one";

    /** Builds the panel; the engine opens the platform's default output, or the
        default device of deviceType when one is given (for tests). */
    explicit MainComponent(std::unique_ptr<juce::AudioIODeviceType> deviceType = nullptr);
    ~MainComponent() override;

    /** "kestomar " and the section analyser's version up to its first '+'. */
    static juce::String getVersionText();
    /** The same rule for a given version text. */
    static juce::String versionTextFor(const juce::String& analyserVersion);
    /** The one-line notice of the header, naming the project and the current year. */
    static juce::String getNoticeText();
    /** The file dialog's pattern: "*" before each supported extension, joined by ';'. */
    static juce::String getFileDialogPattern();
    /** The folder the file dialog opens in: $HOME, or none when that is unset or missing. */
    static juce::File getFileDialogStartFolder();
    /** The file name of a path: the text after its last '\\' or '/'. */
    static juce::String fileNameOfPath(const juce::String& path);

    /** "Load": opens the file dialog and loads the chosen file; enables "Play" either way. */
    void chooseAndLoadFile();
    /** Loads a file chosen in the dialog: the window title names it. */
    void loadChosenFile(const juce::File& file);
    /** Shows the last analysis on the display: one zone per cue, or the short-file message. */
    void showAnalysisResult(const juce::File& file);

    /** Quits at once when idle; during a file dialog or an analysis, cancels it and
        quits once it has returned. */
    void requestQuit(std::function<void()> quit);
    /** True while a file dialog or an analysis runs modally. */
    bool isBusy() const noexcept { return busyDepth > 0; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** The space bar without shift, control or alt starts or stops playback. */
    bool keyPressed(const juce::KeyPress& key) override;

    /** True when the first file has a supported extension. */
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    /** Loads the first file; the window title stays as it was. */
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    void playStateChanged() override;
    void positionChanged() override;
    /** Jumps to the best match in the clicked section; clicks without a time are ignored. */
    void thumbnailClicked() override;

    /** The parts, for the window and for tests. */
    AudioEngine& getEngine() noexcept { return engine; }
    orvAudioThumbnail& getThumbnail() noexcept { return thumbnail; }
    juce::TextButton& getPlayButton() noexcept { return playButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::TextButton& getJumpButton() noexcept { return jumpButton; }
    juce::ArrowButton& getCueBackButton() noexcept { return cueBackButton; }
    juce::ArrowButton& getCueFwdButton() noexcept { return cueFwdButton; }
    const juce::Label& getVersionLabel() const noexcept { return versionLabel; }
    const juce::Label& getNoticeLabel() const noexcept { return noticeLabel; }
    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    const juce::DrawableImage& getProductImage() const noexcept { return productImage; }

private:
    /* The look-and-feel, installed as the default for as long as it lives, so
       nothing is left drawing with it once it is gone. */
    struct InstalledLook
    {
        InstalledLook();
        ~InstalledLook();
        DemoLook look;
    };

    /* Marks a modal step; when it ends with a quit requested, the quit runs. */
    class BusyScope
    {
    public:
        explicit BusyScope(MainComponent& owner);
        ~BusyScope();

    private:
        MainComponent& panel;
    };

    void loadFile(const juce::File& file);
    bool isQuitRequested() const { return pendingQuit != nullptr; }

    InstalledLook lookAndFeel;
    AudioEngine engine;
    orvAudioThumbnail thumbnail;
    juce::TextButton playButton{"Play", "Play"};
    juce::TextButton loadButton{"Load", "Load"};
    juce::TextButton jumpButton{"Jump", "Jump"};
    juce::ArrowButton cueFwdButton{"cueFwd", 0.0f, juce::Colour(0xff000000)};
    juce::ArrowButton cueBackButton{"cueBack", 0.5f, juce::Colour(0xff000000)};
    juce::Label noticeLabel;
    juce::Label versionLabel;
    juce::Label titleLabel{{}, "SDK Demo"};
    std::unique_ptr<juce::Drawable> logo;
    juce::DrawableButton logoButton{{}, juce::DrawableButton::ImageOnButtonBackground};
    juce::DrawableImage productImage;

    int busyDepth = 0;
    std::function<void()> pendingQuit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
