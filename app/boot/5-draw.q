QUARN [
    Title: "Draw System"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 5-draw
    File: %5-draw.q
]

draw: native [
    "Paints a block of DRAW commands into an image, or into a new image of a given size."
    spec [image! pair!] "The image, or the size of a new one"
    commands [block!] "The DRAW commands"
]
