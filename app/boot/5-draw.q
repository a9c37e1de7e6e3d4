QUARN [
    Title: "Draw System"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 5-draw
    File: %5-draw.q
]
