QUARN [
    Title: "Dada and VID"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 6-view
    File: %6-view.q
]
