/*
 * Arranges the controls around the waveform display and carries requests between the user, the
 * engine and that display. A file comes from the dialog or from a drop; both ways meet in
 * loadFile(), which blanks the old display, has the engine analyse the file and then shows the
 * result. The engine answers through playStateChanged() and positionChanged(), which set the
 * buttons and the cursor, and a click on the waveform becomes a jump. While a dialog or an
 * analysis runs, a busy count is held up, and a quit requested meanwhile is kept until the count
 * is back at zero.
 */
#include "MainComponent.h"

#include "SupportedAudioFiles.h"
#include "ZoneColour.h"

#include <AppResources.h>

#include <cstdlib>

namespace
{

const juce::Colour cueLineColour(0xff0000b6); // pure blue with each channel scaled by 1 / 1.4
const juce::Colour shortFileZoneColour(0xff90ee90);
const juce::Colour shortFileLineColour(0xffff0000);

constexpr int spaceKey = 32;

} // namespace

//==============================================================================
MainComponent::InstalledLook::InstalledLook()
{
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
}

MainComponent::InstalledLook::~InstalledLook()
{
    // The framework must not keep a default that points to a destroyed object. If somebody else
    // has installed another look since, that one stays.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

MainComponent::BusyScope::BusyScope(MainComponent& owner) : panel(owner)
{
    // A count instead of a flag, because scopes nest: chooseAndLoadFile() holds one while
    // loadFile() opens a second, and the end of the inner one (2 to 1) must not run the quit.
    ++panel.busyDepth;
}

MainComponent::BusyScope::~BusyScope()
{
    if (--panel.busyDepth == 0 && panel.pendingQuit != nullptr)
    {
        // The request is taken out and the member cleared before the call, so a busy scope that
        // ends during the quit finds nothing to run again. The explicit null is needed because a
        // moved-from function has no specified state.
        auto quit = std::move(panel.pendingQuit);
        panel.pendingQuit = nullptr;
        quit();
    }
}

//==============================================================================
MainComponent::MainComponent(std::unique_ptr<juce::AudioIODeviceType> deviceType)
    : engine(std::move(deviceType)), thumbnail(engine.getFormatManager())
{
    engine.addListener(this);
    thumbnail.addListener(this);

    // Play waits for a loaded file; the other three are switched by playStateChanged() and work
    // during playback alone.
    playButton.setEnabled(false);
    jumpButton.setEnabled(false);
    cueFwdButton.setEnabled(false);
    cueBackButton.setEnabled(false);

    noticeLabel.setFont(juce::Font(12.0f));
    noticeLabel.setText(getNoticeText(), juce::dontSendNotification);
    versionLabel.setFont(juce::Font(24.0f));
    versionLabel.setText(getVersionText(), juce::dontSendNotification);
    titleLabel.setFont(juce::Font(24.0f));

    logo = juce::Drawable::createFromImageData(AppResources::logo_svg, AppResources::logo_svgSize);
    logoButton.setImages(logo.get());
    logoButton.setTooltip(getNoticeText());

    productImage.setImage(
        juce::ImageCache::getFromMemory(AppResources::product_png, AppResources::product_pngSize));
    // Opaque black over the image: only its alpha shape shows.
    productImage.setOverlayColour(juce::Colour(0xff000000));

    loadButton.onClick = [this]
    {
        // Stops before the dialog opens, so playback has ended even if the user then cancels.
        engine.stopPlayback();
        chooseAndLoadFile();
    };
    playButton.onClick = [this] { togglePlayback(); };
    jumpButton.onClick = [this]
    {
        // The user may have scrolled or zoomed away, which ends following; a jump brings the view
        // back to the cursor.
        engine.jumpToNextPartner();
        thumbnail.setFollow(true);
    };
    cueBackButton.onClick = [this] { engine.cueBack(); };
    cueFwdButton.onClick = [this] { engine.cueForward(); };

    for (auto* child : std::initializer_list<juce::Component*>{
             &loadButton, &playButton, &jumpButton, &cueBackButton, &cueFwdButton, &versionLabel,
             &thumbnail, &noticeLabel, &logoButton, &productImage, &titleLabel})
        addAndMakeVisible(child);

    // The space bar reaches the panel from whichever child has the focus.
    setWantsKeyboardFocus(true);

    // Said at once: a missing sound device is worth knowing before a file is loaded.
    showNotices();
}

MainComponent::~MainComponent()
{
    thumbnail.removeListener(this);
    engine.removeListener(this);
}

//==============================================================================
juce::String MainComponent::versionTextFor(const juce::String& analyserVersion)
{
    // Cuts off what follows a plus sign: "1.2.3+abc" gives "kestomar 1.2.3". Text without a plus
    // is kept whole.
    return "kestomar " + analyserVersion.upToFirstOccurrenceOf("+", false, false);
}

juce::String MainComponent::getVersionText()
{
    return versionTextFor(AnalysisState::getVersionText());
}

juce::String MainComponent::getNoticeText()
{
    const int year = juce::Time::getCurrentTime().getYear(); // local time
    return "kestomar demo - Copyright " + juce::String(year) + " the kestomar developers";
}

juce::String MainComponent::getFileDialogPattern()
{
    juce::StringArray patterns;
    // The extensions ".wav" and ".mp3" would give "*.wav;*.mp3". With an empty list the dialog
    // shows all files instead of matching none.
    for (const auto& extension : getSupportedFileExtensions())
        patterns.add("*" + extension);
    const auto joined = patterns.joinIntoString(";");
    return joined.isEmpty() ? juce::String("*") : joined;
}

juce::File MainComponent::getFileDialogStartFolder()
{
    const char* home = std::getenv("HOME");
    // A juce::File must be made from an absolute path, so an unset, empty or relative HOME yields
    // an empty file, as does one that names no folder.
    if (home == nullptr || *home == '\0' || !juce::File::isAbsolutePath(home))
        return {};
    const juce::File folder(home);
    return folder.isDirectory() ? folder : juce::File();
}

juce::String MainComponent::fileNameOfPath(const juce::String& path)
{
    // The later of the two kinds of separator counts; both searches give -1 when there is none,
    // and the path is then the name. In "/music/set/a.wav" the last slash is at 10, so the name
    // starts at 11.
    const int slash = juce::jmax(path.lastIndexOfChar('\\'), path.lastIndexOfChar('/'));
    return slash < 0 ? path : path.substring(slash + 1);
}

bool MainComponent::isSupportedDrop(const juce::StringArray& files)
{
    // The first file stands for the whole drop; filesDropped() loads that one and ignores the
    // rest.
    return !files.isEmpty() && isSupportedAudioFile(files[0]);
}

juce::String MainComponent::unsupportedDropText(const juce::String& path)
{
    return "\"" + fileNameOfPath(path) + "\" was not opened: the program reads " +
           getSupportedFileExtensions().joinIntoString(", ") + " files only.";
}

//==============================================================================
void MainComponent::chooseAndLoadFile()
{
    {
        // The inner block ends the busy scope, and so runs a waiting quit, before the play button
        // is updated.
        const BusyScope busy(*this);
        juce::FileChooser chooser("Please select an audio file...", getFileDialogStartFolder(),
                                  getFileDialogPattern(), true);
        // A quit request closes the dialog by cancelling it. The second test keeps an analysis
        // from starting if a file was chosen all the same.
        if (chooser.browseForFileToOpen() && !isQuitRequested())
            loadChosenFile(chooser.getResult());
    }
    // After a cancelled dialog the file loaded before, if there is one, can still be played.
    playButton.setEnabled(engine.hasFile());
}

void MainComponent::loadChosenFile(const juce::File& file)
{
    loadFile(file);
}

void MainComponent::setWindowTitle(const juce::String& fileName)
{
    // A panel that is not inside a window is its own top-level component and must not be renamed.
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        window->setName(fileName.isEmpty() ? getVersionText()
                                           : getVersionText() + " - " + fileName);
}

void MainComponent::loadFile(const juce::File& file)
{
    const BusyScope busy(*this);
    const juce::String name = fileNameOfPath(file.getFullPathName());

    // From here on the window is about the new file: nothing said of the old
    // one stays behind the analysis window.
    setWindowTitle(name);
    // Must come before showNotices(), which would otherwise put the old file's notice back; a
    // sound device problem stays visible.
    fileNotice.clear();
    thumbnail.clear();
    thumbnail.showMessage("Analysing " + name + " ...");
    showNotices();

    engine.loadAndAnalyseFile(file);
    // Also when a quit request cancelled the analysis: the engine holds the new
    // file then too, so the waveform must be its own until the busy scope runs
    // the quit.
    showAnalysisResult(file);
    // A refused file is not loaded: the title names no file then.
    if (!engine.hasFile())
        setWindowTitle({});
    playButton.setEnabled(engine.hasFile());
}

void MainComponent::showAnalysisResult(const juce::File& file)
{
    const auto info = engine.getAudioFileInfo();
    const auto cues = engine.getCuePoints();
    const int n = (int)cues.size();
    const AnalysisReport report =
        describeAnalysis(engine.getLastOutcome(), engine.getLastOutcomeReason(), n,
                         (int)engine.getAnalysisState().getTrackedBeats().size());
    // Stored before either way out of this method, because both end in showNotices(), which reads
    // it.
    fileNotice = report.notice;

    if (!engine.hasFile())
    {
        // Refused before a sample was read: there is no waveform to draw, and
        // the display must not open the file itself (it may be a pipe).
        // A file that went between the analysis and the opening for playback
        // was read all the same: its report would not say why nothing is shown.
        const AnalysisOutcome outcome = engine.getLastOutcome();
        // Refused means neither analysed nor cancelled. In the two other cases the report does not
        // explain the missing waveform, so the general message is shown.
        const bool refused = !wasAnalysed(outcome) && outcome != AnalysisOutcome::cancelled;
        thumbnail.clear();
        thumbnail.showMessage(refused ? report.message
                                      : juce::String("The file could not be opened for playback."));
        showNotices();
        return;
    }
    thumbnail.loadFile(file, info.lengthInSamples, info.sampleRate, 1.0f);

    // Two cues are the least that divide a file. The colour follows label / count, so label 1
    // among 4 cues asks for 0.25; the casts keep the division from rounding down to whole numbers.
    // With fewer cues, a single zone in the short-file colours appears with the report's message.
    if (n >= 2)
    {
        for (const auto& cue : cues)
            thumbnail.addZoneAtTime(cue.time, zoneColourForLabel((float)cue.label / (float)n), {},
                                    cueLineColour);
    }
    else
    {
        thumbnail.showMessage(report.message);
        thumbnail.addFirstZone(shortFileZoneColour, {}, shortFileLineColour);
    }
    showNotices();
}

void MainComponent::showNotices()
{
    juce::StringArray notices;
    notices.add(fileNotice);
    notices.add(engine.getAudioDeviceProblem());
    // Without this an absent notice would leave a blank line. With both absent, the empty text is
    // still passed on and replaces the earlier notice.
    notices.removeEmptyStrings();
    thumbnail.showNotice(notices.joinIntoString("\n"));
}

void MainComponent::togglePlayback()
{
    engine.togglePlayback();
    // The state is read back from the engine and not assumed, since a request to play need not
    // have started playback.
    playButton.setButtonText(engine.isPlaying() ? "Stop" : "Play");
    showNotices();
}

// Runs the quit at once when idle, otherwise stores it for the last BusyScope to run. A second
// request replaces the first, so the quit runs once; a null one is ignored.
void MainComponent::requestQuit(std::function<void()> quit)
{
    if (quit == nullptr)
        return;
    if (!isBusy())
    {
        quit();
        return;
    }
    // Leaving the modal state ends the file dialog, or makes the analysis
    // window cancel its analysis and return; the busy scope then quits.
    pendingQuit = std::move(quit);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}

//==============================================================================
void MainComponent::paint(juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    // The gradient runs from light grey at the bottom left corner to white at the top right.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffeaeaea), 0.0f, h,
                                           juce::Colour(0xffffffff), w, 0.0f, false));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 2.0f);
}

void MainComponent::resized()
{
    using juce::FlexBox;
    using juce::FlexItem;

    FlexBox labelColumn;
    labelColumn.flexDirection = FlexBox::Direction::column;
    const auto versionWidth =
        (float)(int)versionLabel.getFont().getStringWidthFloat(versionLabel.getText());
    // In a column the flex value shares out the height, so the two labels get 35 of the header's
    // 70 pixels each. The version label is kept as narrow as its text because the title is placed
    // at its right edge.
    labelColumn.items.add(FlexItem(versionLabel).withWidth(versionWidth).withFlex(1.0f));
    labelColumn.items.add(FlexItem(noticeLabel).withFlex(1.0f));

    FlexBox header;
    header.flexDirection = FlexBox::Direction::row;
    header.items.add(FlexItem(productImage).withWidth(55.0f));
    // A FlexItem without a component is a plain gap.
    header.items.add(FlexItem().withWidth(10.0f));
    header.items.add(FlexItem(labelColumn).withWidth(250.0f));

    FlexBox waveformBox;
    waveformBox.flexDirection = FlexBox::Direction::row;
    waveformBox.items.add(FlexItem(thumbnail).withFlex(1.0f));

    FlexBox buttonRow;
    buttonRow.flexDirection = FlexBox::Direction::row;
    buttonRow.items.add(FlexItem(loadButton).withWidth(100.0f));
    buttonRow.items.add(FlexItem().withWidth(25.0f));
    buttonRow.items.add(FlexItem(playButton).withWidth(100.0f));
    buttonRow.items.add(FlexItem().withWidth(25.0f));
    buttonRow.items.add(FlexItem(jumpButton).withWidth(100.0f));
    buttonRow.items.add(FlexItem().withWidth(25.0f));
    buttonRow.items.add(FlexItem(cueBackButton).withWidth(30.0f));
    buttonRow.items.add(FlexItem().withWidth(25.0f));
    buttonRow.items.add(FlexItem(cueFwdButton).withWidth(30.0f));
    buttonRow.items.add(FlexItem().withWidth(30.0f));
    // Takes the spare width, which keeps the logo at the right. The fixed widths add up to 590 and
    // the margins to 20, so it opens once the panel is wider than 610.
    buttonRow.items.add(FlexItem().withFlex(1.0f));
    buttonRow.items.add(FlexItem(logoButton).withWidth(100.0f));

    FlexBox outer;
    outer.flexDirection = FlexBox::Direction::column;
    outer.items.add(FlexItem(header).withHeight(70.0f));
    outer.items.add(FlexItem().withHeight(10.0f));
    // The waveform gets the height the other rows leave: in a panel 300 high, 300 - 20 for the
    // margins - 135 for the fixed rows = 145.
    outer.items.add(FlexItem(waveformBox).withFlex(1.0f));
    outer.items.add(FlexItem().withHeight(20.0f));
    outer.items.add(FlexItem(buttonRow).withHeight(25.0f));
    outer.items.add(FlexItem().withHeight(10.0f));

    // This sets the children's bounds; the adjustments below read them and have to come after it.
    outer.performLayout(getLocalBounds().reduced(10));

    // The image spills 5 pixels left and up out of its box.
    const auto imageBox = productImage.getBounds().toFloat();
    productImage.setBoundingBox(
        juce::Rectangle<float>(imageBox.getX() - 5.0f, imageBox.getY() - 5.0f,
                               imageBox.getWidth() + 10.0f, imageBox.getHeight()));

    // The title sits on the version's line, right after it.
    const auto headerBox = outer.items.getReference(0).currentBounds;
    titleLabel.setBounds(versionLabel.getRight() + 2, juce::roundToInt(2.0f - headerBox.getY()),
                         getWidth(), juce::roundToInt(headerBox.getHeight()));

    // withTop() moves the top edge and leaves the bottom in place, so the button becomes 5 pixels
    // taller.
    logoButton.setBounds(logoButton.getBounds().withTop(logoButton.getY() - 5));

    thumbnail.toFront(false);
    // Focus can be taken only by a component on screen, and resized() also runs before the window
    // is shown.
    if (thumbnail.isShowing())
        thumbnail.grabKeyboardFocus();
}

bool MainComponent::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // False tells the framework that the key was not used, so it can be offered elsewhere; space
    // with a modifier is left alone as well.
    if (key.getKeyCode() != spaceKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    togglePlayback();
    return true;
}

//==============================================================================
bool MainComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    // Every drop is taken, so one of the wrong kind can be answered: a refused
    // drag would end without a word.
    return !files.isEmpty();
}

void MainComponent::filesDropped(const juce::StringArray& files, int, int)
{
    // A drop during a dialog or an analysis is ignored, which keeps a second load from starting
    // inside the first. The path must be absolute before a juce::File is made from it.
    if (isBusy() || files.isEmpty() || !juce::File::isAbsolutePath(files[0]))
        return;
    if (!isSupportedDrop(files))
    {
        // The file loaded before stays, playing or not.
        juce::AlertWindow::showAsync(juce::MessageBoxOptions()
                                         .withIconType(juce::MessageBoxIconType::WarningIcon)
                                         .withTitle(unsupportedDropTitle)
                                         .withMessage(unsupportedDropText(files[0]))
                                         .withButton("OK")
                                         .withAssociatedComponent(this),
                                     nullptr);
        return;
    }
    engine.stopPlayback();
    loadFile(juce::File(files[0]));
}

//==============================================================================
void MainComponent::playStateChanged()
{
    const bool playing = engine.isPlaying();
    // Has to be asked before setCursorVisible() below changes the answer. A hidden cursor marks
    // the start of playback, so a later notification during playback does not undo the user's
    // scrolling.
    if (playing && !thumbnail.isCursorVisible())
        thumbnail.setFollow(true);
    thumbnail.setCursorVisible(playing);
    playButton.setButtonText(playing ? "Stop" : "Play");
    jumpButton.setEnabled(playing);
    cueBackButton.setEnabled(playing);
    cueFwdButton.setEnabled(playing);
    // The engine tells of a sound device that went or came back this way too.
    showNotices();
}

void MainComponent::positionChanged()
{
    thumbnail.setPosition(engine.getPositionSeconds());
}

void MainComponent::thumbnailClicked()
{
    const double seconds = thumbnail.getClickedTime();
    // A negative time marks a click that hit no waveform, and without cue points no jump is asked
    // for.
    if (seconds < 0.0 || engine.getCuePoints().empty())
        return;
    engine.jumpToMatch(seconds);
}
