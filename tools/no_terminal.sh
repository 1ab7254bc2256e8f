#!/bin/sh
# Runs one test (the command and its arguments) with its standard input
# closed and plotting off. The test, and every program it starts, then never
# waits on the terminal ctest was started from (a question, a "Press
# <Enter>" after an error), and a gnuplot that a reference program starts to
# plot its fit (fityk does, after each fit) draws nothing and ends with its
# input instead of holding the test's output open.
GNUTERM=unknown
MPLBACKEND=Agg
export GNUTERM MPLBACKEND
exec "$@" </dev/null
