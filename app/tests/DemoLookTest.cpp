// DemoLook paints into images, so no display is needed. (The focused combo
// box's frame is not checked here: keyboard focus needs a window on screen.)

#include "DemoLook.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Fixture for the tests below. The paint helpers call DemoLook's drawing methods directly on a
// transparent image, so the tests can read back single pixels without a window or a repaint.
class DemoLookTest : public ::testing::Test
{
protected:
    // Declared before look, so JUCE is initialised before the LookAndFeel is built and shut down
    // only after it is destroyed. Keep this order.
    juce::ScopedJuceInitialiser_GUI gui;
    DemoLook look;

    // As in the application: every widget finds its colours in DemoLook.
    DemoLookTest() { juce::LookAndFeel::setDefaultLookAndFeel(&look); }
    // The destructor body runs before the members are destroyed, so the default pointer is cleared
    // while look still exists.
    ~DemoLookTest() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    // Colours of an image that started fully transparent, compared channel by channel.
    static void expectNear(juce::Colour actual, juce::uint32 expected, int tolerance,
                           const char* where)
    {
        // An ARGB image stores its colours multiplied by alpha, and reading a translucent pixel
        // divides them again. The tolerance absorbs that rounding and the rounding of blended
        // colours.
        const juce::Colour e(expected);
        EXPECT_NEAR(actual.getAlpha(), e.getAlpha(), tolerance) << where;
        EXPECT_NEAR(actual.getRed(), e.getRed(), tolerance) << where;
        EXPECT_NEAR(actual.getGreen(), e.getGreen(), tolerance) << where;
        EXPECT_NEAR(actual.getBlue(), e.getBlue(), tolerance) << where;
    }

    // Highlighted and down are plain arguments, so a test needs no mouse. The enabled state is not
    // one of them: set it on the button before calling.
    juce::Image paintButton(juce::Button& button, juce::Colour colour, bool highlighted = false,
                            bool down = false)
    {
        // An image must be at least one pixel wide and high, hence the lower limit of 1. The last
        // argument clears the image, which isBlank relies on.
        juce::Image image(juce::Image::ARGB, juce::jmax(1, button.getWidth()),
                          juce::jmax(1, button.getHeight()), true);
        juce::Graphics g(image);
        look.drawButtonBackground(g, button, colour, highlighted, down);
        return image;
    }

    // The progress to draw comes in as an argument, so the variable the bar was constructed with
    // plays no part. The bar supplies the size and is handed to the look.
    juce::Image paintProgress(juce::ProgressBar& bar, double progress, const juce::String& text)
    {
        juce::Image image(juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
        juce::Graphics g(image);
        look.drawProgressBar(g, bar, bar.getWidth(), bar.getHeight(), progress, text);
        return image;
    }

    // Only alpha counts: a pixel of any colour with alpha 0 is blank, and the first pixel with
    // some alpha ends the search.
    static bool isBlank(const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getAlpha() != 0)
                    return false;
        return true;
    }
};

TEST_F(DemoLookTest, setsTheGreysOfTheWidgets)
{
    struct Case
    {
        int id;
        juce::uint32 argb;
    };
    const Case cases[] = {
        {juce::Label::textColourId, 0xff4b4b4b},
        {juce::TextButton::textColourOffId, 0xff333333},
        {juce::TextButton::textColourOnId, 0xff333333},
        {juce::ScrollBar::backgroundColourId, 0xffe6e6e6},
        {juce::ScrollBar::trackColourId, 0xffe6e6e6},
        {juce::ScrollBar::thumbColourId, 0xff969696},
        {juce::ProgressBar::foregroundColourId, 0xff969696},
        {juce::ComboBox::backgroundColourId, 0xffe6e6e6},
        {juce::ComboBox::buttonColourId, 0xff969696},
        {juce::ComboBox::outlineColourId, 0xff969696},
        {juce::ComboBox::arrowColourId, 0xff969696},
    };
    // The id is printed in hexadecimal on failure, the form in which the ids are written below.
    for (const auto& c : cases)
        EXPECT_EQ(look.findColour(c.id).getARGB(), c.argb) << std::hex << c.id;

    // The numeric ids are part of the look: check the framework still uses them.
    EXPECT_EQ(juce::Label::textColourId, 0x1000281);
    EXPECT_EQ(juce::ProgressBar::foregroundColourId, 0x1001a00);
    EXPECT_EQ(juce::ComboBox::arrowColourId, 0x1000e00);
}

TEST_F(DemoLookTest, buttonFillIsAWhiteToGreyGradientWhateverTheButtonColour)
{
    juce::TextButton play("Play");
    play.setBounds(0, 0, 100, 25);
    const auto red = paintButton(play, juce::Colours::red);
    // Highlighted and pressed as well as blue: none of the three may change the fill.
    const auto blue = paintButton(play, juce::Colours::blue, true, true);
    play.setEnabled(false);
    const auto disabled = paintButton(play, juce::Colour(0xffbbbbff));

    // Inside the outline: the gradient runs from white at y = 0 to 0xe6e6e6
    // at y = h = 24; the pixel centres at 2.5, 12.5 and 21.5 lie at 10 %,
    // 52 % and 90 % of the way.
    const struct
    {
        int y;
        // Each channel falls by 25 from 255 to 230 (0xe6). In row 12 that is 255 - 25 * 0.52 =
        // 242, or 0xf2.
        juce::uint32 argb;
    } rows[] = {{2, 0xfffdfdfd}, {12, 0xfff2f2f2}, {21, 0xffe8e8e8}};
    for (const auto& r : rows)
    {
        for (const auto* image : {&red, &blue, &disabled})
            expectNear(image->getPixelAt(50, r.y), r.argb, 2, "interior");
    }
}

// The outline's alpha is 0.4 * 0.9 = 0.36 when enabled and 0.4 * 0.5 = 0.2 when disabled. Less
// black over the same light fill gives a brighter pixel, so the test compares brightness and not
// exact values.
TEST_F(DemoLookTest, disabledButtonHasAFainterOutline)
{
    juce::TextButton play("Play");
    play.setBounds(0, 0, 100, 25);
    const juce::Colour colour(0xffbbbbff);
    const auto enabled = paintButton(play, colour);
    play.setEnabled(false);
    const auto disabled = paintButton(play, colour);

    // The left edge carries the black stroke at 0.4 times the base alpha:
    // 0.9 enabled, 0.5 disabled.
    const float enabledDark = enabled.getPixelAt(0, 12).getBrightness();
    const float disabledDark = disabled.getPixelAt(0, 12).getBrightness();
    EXPECT_LT(enabledDark, disabledDark);
}

// The gradient above ends at h = 24 for a button 25 pixels high. By the same subtraction a side of
// 1 leaves 0, so there is no area to fill, and one such side is enough to draw nothing.
TEST_F(DemoLookTest, buttonOfOnePixelDrawsNothing)
{
    const struct
    {
        int w, h;
    } sizes[] = {{1, 25}, {100, 1}, {1, 1}};
    for (const auto& s : sizes)
    {
        juce::TextButton button("x");
        button.setBounds(0, 0, s.w, s.h);
        EXPECT_TRUE(isBlank(paintButton(button, juce::Colours::grey))) << s.w << "x" << s.h;
    }
}

TEST_F(DemoLookTest, tickBoxIsAlwaysAtThreeThree)
{
    juce::ToggleButton toggle("t");
    toggle.setBounds(0, 0, 40, 40);
    for (const bool ticked : {false, true})
    {
        juce::Image image(juce::Image::ARGB, 40, 40, true);
        juce::Graphics g(image);
        look.drawTickBox(g, toggle, 17.0f, 17.0f, 5.0f, 5.0f, ticked, true, false, false);

        // The box's left edge at x = 3, whatever position was asked for.
        const auto edge = image.getPixelAt(3, 13);
        EXPECT_GT(edge.getAlpha(), 0);
        EXPECT_NEAR(edge.getRed(), 0x96, 2);
        // Ticked, this pixel is covered by the solid black tick. Unticked, it stays fully
        // transparent, so the box has an outline but no fill.
        EXPECT_EQ(image.getPixelAt(13, 13).getARGB(), ticked ? 0xff000000u : 0u);
        // This pixel lies inside the rectangle asked for, 17 to 22 both ways, and must stay empty.
        EXPECT_EQ(image.getPixelAt(19, 19).getAlpha(), 0);
    }
}

TEST_F(DemoLookTest, progressBarIsFlatAndFilledToTheRoundedFraction)
{
    double value = 0.0;
    juce::ProgressBar bar(value);
    bar.setBounds(0, 0, 200, 20);
    const auto background = bar.findColour(juce::ProgressBar::backgroundColourId).getARGB();
    const juce::uint32 foreground = 0xff969696;

    const struct
    {
        double progress;
        // One pixel at either end stays background, which leaves 198 of the 200 columns. For 0.25
        // that is 49.5, rounded to 50: columns 1 to 50 are filled and column 51 is background
        // again.
        int filled; // round(198 * progress)
    } cases[] = {{0.0, 0}, {0.25, 50}, {0.5, 99}, {0.999, 198}};
    for (const auto& c : cases)
    {
        const auto image = paintProgress(bar, c.progress, {});
        EXPECT_EQ(image.getPixelAt(0, 10).getARGB(), background) << c.progress;
        EXPECT_EQ(image.getPixelAt(50, 0).getARGB(), background) << c.progress;
        if (c.filled > 0)
        {
            // The first and the last filled column. With nothing filled there is neither, and the
            // check after this block finds background at column 1.
            EXPECT_EQ(image.getPixelAt(1, 10).getARGB(), foreground) << c.progress;
            EXPECT_EQ(image.getPixelAt(c.filled, 10).getARGB(), foreground) << c.progress;
        }
        EXPECT_EQ(image.getPixelAt(c.filled + 1, 10).getARGB(), background) << c.progress;
    }
}

TEST_F(DemoLookTest, completeOrUnknownProgressUsesTheFrameworksAnimation)
{
    double value = 0.0;
    juce::ProgressBar bar(value);
    bar.setBounds(0, 0, 200, 20);

    // The flat bar of 0.999 has 198 pixels of exactly the foreground colour
    // per row; the framework's glassy stripes have hardly any.
    auto flatPixelsInRow = [](const juce::Image& image)
    {
        int n = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt(x, 10).getARGB() == 0xff969696u ? 1 : 0;
        return n;
    };
    // This shows first that the counter finds a flat bar, so the low counts below mean something.
    EXPECT_EQ(flatPixelsInRow(paintProgress(bar, 0.999, {})), 198);
    // NaN compares false with every number, so it reaches the framework's drawing only if the flat
    // bar is chosen by a condition that has to be true.
    for (const double progress : {1.0, -1.0, std::nan("")})
        EXPECT_LT(flatPixelsInRow(paintProgress(bar, progress, {})), 150) << progress;
}

// At 0.5 the fill ends at column 99, so text centred in 200 pixels lies partly on the foreground
// and partly on the background. Comparing with the same bar without text finds the glyphs whatever
// their colour.
TEST_F(DemoLookTest, progressTextContrastsWithBothColours)
{
    double value = 0.0;
    juce::ProgressBar bar(value);
    bar.setBounds(0, 0, 200, 20);
    const auto plain = paintProgress(bar, 0.5, {});
    const auto withText = paintProgress(bar, 0.5, "50%");

    int changed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 80; x < 120; ++x)
            changed += plain.getPixelAt(x, y) != withText.getPixelAt(x, y) ? 1 : 0;
    // The limit is low, 10 of the 800 pixels compared, because the shapes of the glyphs depend on
    // the fonts installed.
    EXPECT_GT(changed, 10);
    // Outside the centred text the bar is untouched.
    EXPECT_EQ(plain.getPixelAt(10, 10), withText.getPixelAt(10, 10));
}

TEST_F(DemoLookTest, comboBoxHasAOnePixelOutlineAndGreyArrows)
{
    juce::ComboBox box;
    box.setBounds(0, 0, 120, 24);
    juce::Image image(juce::Image::ARGB, 120, 24, true);
    {
        juce::Graphics g(image);
        // The button area is x 96 to 120 and y 0 to 24, so column 108 runs through its middle. The
        // gap between the triangles is 0.45 * 24 = 10.8 to 0.55 * 24 = 13.2: row 12 lies in it and
        // row 9 above it.
        look.drawComboBox(g, 120, 24, false, 96, 0, 24, 24, box);
    }
    EXPECT_EQ(image.getPixelAt(0, 12).getARGB(), 0xff969696u);
    // Background already at column 1, so the outline is exactly one pixel wide here.
    EXPECT_EQ(image.getPixelAt(1, 12).getARGB(), 0xffe6e6e6u);
    // Between the two triangles (y from 0.45 to 0.55 of the button) lies background;
    // inside the upper one, arrow grey.
    EXPECT_EQ(image.getPixelAt(108, 12).getARGB(), 0xffe6e6e6u);
    EXPECT_EQ(image.getPixelAt(108, 9).getARGB(), 0xff969696u);

    // The look reads the enabled state from the box while drawing, so it is set before the second
    // image is painted. The same arrow pixel must then come out paler.
    box.setEnabled(false);
    juce::Image faded(juce::Image::ARGB, 120, 24, true);
    {
        juce::Graphics g(faded);
        look.drawComboBox(g, 120, 24, false, 96, 0, 24, 24, box);
    }
    EXPECT_GT(faded.getPixelAt(108, 9).getBrightness(), image.getPixelAt(108, 9).getBrightness());
}

TEST_F(DemoLookTest, popupMenuBackgroundDrawsNothing)
{
    juce::Image image(juce::Image::ARGB, 50, 50, true);
    {
        juce::Graphics g(image);
        look.drawPopupMenuBackground(g, 50, 50);
    }
    // The image started transparent, so a single pixel painted with some alpha fails this.
    EXPECT_TRUE(isBlank(image));
}

} // namespace
