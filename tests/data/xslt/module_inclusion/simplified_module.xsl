<summary xsl:version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <total><xsl:value-of select="sum(//price)"/></total>
</summary>
