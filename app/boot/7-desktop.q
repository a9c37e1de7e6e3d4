QUARN [
    Title: "Dada Desktop"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 7-desktop
    File: %7-desktop.q
]
