// The board's figures as one self-contained HTML page of charts: inline SVG
// and CSS, no script, nothing loaded from anywhere else (a Content Security
// Policy forbids it, so that a browser reports any outside load as an
// error), for a board's LAN without internet.
//
// Each chart is a <section> holding an <svg role="img"> whose <title> names
// it and a <table> of its numbers, which a screen reader and a text browser
// reach. A bar stands for one figure: its length is the figure's share of
// its chart's whole (the sum of the chart's figures in that period, or the
// calls for the activity counts) over the largest share in the chart, so the
// month and the year to date compare by their shares and the longest bar
// fills the track. Every bar is a <rect class="bar"> right after its
// <rect class="track">, the full length; an absent figure has neither. The
// tables give each figure in figureText's form beside its share.
#pragma once

#include <string>
#include <string_view>

#include "tallystats/figures.h"

namespace tallystats {

// board: the page's head and title, UTF-8; empty gives a plain title.
std::string writeChartPage(const BoardFigures& figures, std::string_view board);

}  // namespace tallystats
