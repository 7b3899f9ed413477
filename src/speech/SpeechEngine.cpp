/*
 * Defines the engine interface's virtual destructor out of line, with default behaviour.
 */
#include "SpeechEngine.h"

SpeechEngine::~SpeechEngine() = default;
