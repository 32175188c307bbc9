/*
 * Appends one step, command 101 with the movie's file name.
 */
#include "opening_movie.h"

void PlayOpeningMovie(qsb::Assembler& a) { a.Call(101, {qsb::Text(kOpeningMovie)}).Pop(); }
