QUARN [
    Title: "QUARN Mezzanine Extensions"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 2-mezz
    File: %2-mezz.q
]
