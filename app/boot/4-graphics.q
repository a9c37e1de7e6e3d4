QUARN [
    Title: "Graphics"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 4-graphics
    File: %4-graphics.q
]
