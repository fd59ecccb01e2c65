#pragma once

// The notes of one open model, for the viewer: the shared notes book with its outbox, cache and sync.
#include <notes/note_book.h>
