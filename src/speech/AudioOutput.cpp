/*
 * Defines the virtual destructor out of line, anchoring the class's vtable here.
 */
#include "AudioOutput.h"

AudioOutput::~AudioOutput() = default;
