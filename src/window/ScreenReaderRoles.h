#pragma once

/// Tells screen readers what the window's own parts are, where Qt's defaults
/// do not: the window itself is a frame (a plain top-level widget is a filler
/// to them, and their "read title" and "read status bar" look for a frame),
/// the status line is named by what it says in words, and its announcements
/// are notifications inside the status bar, and a text box tells its
/// whole text as one run of attributes. Installed once, before the
/// window is first looked at.
void installScreenReaderRoles();
