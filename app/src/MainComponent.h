#pragma once

#include "AnalysisReport.h"
#include "AudioEngine.h"
#include "DemoLook.h"
#include "DimmingArrowButton.h"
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

   What the display says belongs to the file shown: a load clears it before
   the analysis starts, and afterwards the display names the cause that holds
   (AnalysisReport). The window title names the file loaded, whether it came
   through the dialog or a drop. A notice along the top of the waveform also
   says when there is no sound device to play on; "Play" is usable whenever a
   file is loaded and tries the device again. A dropped file of a kind the
   program does not read is answered with a message box.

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
    /** The message shown instead of zones when a file is too short for sections. */
    static constexpr const char* shortFileMessage = analysisreport::shortFile;
    /** The title of the message box that answers a drop of an unsupported file. */
    static constexpr const char* unsupportedDropTitle = "Unsupported file";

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
    /** True when the first file of a drop has a supported extension. */
    static bool isSupportedDrop(const juce::StringArray& files);
    /** What a drop of the file at path says when its kind is not supported. */
    static juce::String unsupportedDropText(const juce::String& path);

    /** "Load": opens the file dialog and loads the chosen file; "Play" is then usable
        when a file is loaded (a cancelled dialog keeps the one before). */
    void chooseAndLoadFile();
    /** Loads a file chosen in the dialog: the window title names it. */
    void loadChosenFile(const juce::File& file);
    /** Shows the last analysis on the display: one zone per cue, or a message that
        says why there are none. */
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

    /** True for any files: one of an unsupported kind is answered when dropped. */
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    /** Loads the first file, which the title then names; an unsupported one is
        refused with a message box and changes nothing. */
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
    void togglePlayback();
    void showNotices();
    void setWindowTitle(const juce::String& fileName);
    bool isQuitRequested() const { return pendingQuit != nullptr; }

    InstalledLook lookAndFeel;
    AudioEngine engine;
    orvAudioThumbnail thumbnail;
    juce::TextButton playButton{"Play", "Play"};
    juce::TextButton loadButton{"Load", "Load"};
    juce::TextButton jumpButton{"Jump", "Jump"};
    DimmingArrowButton cueFwdButton{"cueFwd", 0.0f, juce::Colour(0xff000000)};
    DimmingArrowButton cueBackButton{"cueBack", 0.5f, juce::Colour(0xff000000)};
    juce::Label noticeLabel;
    juce::Label versionLabel;
    juce::Label titleLabel{{}, "SDK Demo"};
    std::unique_ptr<juce::Drawable> logo;
    juce::DrawableButton logoButton{{}, juce::DrawableButton::ImageOnButtonBackground};
    juce::DrawableImage productImage;

    juce::String fileNotice; // the notice of the file shown, if it has one
    int busyDepth = 0;
    std::function<void()> pendingQuit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
