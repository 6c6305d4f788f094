// Pelorim sample shader list. Shaders in a list are found before those of
// any archive or of the game: the urn's own materials live here, and the
// flag's cloth is replaced while this file is in the list.
//
// Images are still found where the game's are, and beside a loose model:
// urn_glaze.tga and urn_gold.tga lie in the urn's folder.

models/urn/urn_body
{
	qer_editorimage models/urn/urn_glaze.tga
	{
		map models/urn/urn_glaze.tga
		rgbGen identity
	}
	{
		map models/mapobjects/sample/common/reflection.tga
		tcGen environment
		blendfunc add
	}
}

models/urn/urn_gold
{
	qer_editorimage models/urn/urn_gold.tga
	{
		map models/urn/urn_gold.tga
		rgbGen identity
	}
	{
		map models/mapobjects/sample/common/reflection.tga
		tcGen environment
		blendfunc add
	}
}

models/mapobjects/sample/flag/cloth
{
	qer_editorimage models/mapobjects/sample/flag/cloth_pelorim.tga
	cull none
	{
		map models/mapobjects/sample/flag/cloth_pelorim.tga
		rgbGen identity
	}
}
