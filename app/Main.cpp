// The program's entry point: JUCE's standard main(), which creates the
// application, runs the message loop and deletes the application again.

#include "KestomarDemoApplication.h"

START_JUCE_APPLICATION(kestomarDemoApplication)
