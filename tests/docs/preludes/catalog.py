# The files the README's Python walk-through reads: a small catalog.xml
# and a big.xml of items.
with open("catalog.xml", "w", encoding="utf-8") as out:
    out.write("<catalog><book id='b1' year='1999'><title>Old</title></book>"
              "<book id='b2' year='2004'><title>XML</title></book></catalog>")
with open("big.xml", "w", encoding="utf-8") as out:
    out.write("<feed>" + "".join(f"<item n='{n}'/>" for n in range(1000)) + "</feed>")
